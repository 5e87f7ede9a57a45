// The table of forms itself: each row found by its own marks (no row before it takes them), and
// each container and extension named by one row only, so that a name or a file's first bytes
// lead to one form.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <string>

#include "input/Forms.h"

namespace velmaris {
namespace {

// A file's first bytes holding `form`'s marks and zeros around them; an Ogg page of no segments,
// so that its first packet starts at byte 27.
std::array<std::uint8_t, 64> HeadOf(const FormRow& form) {
  std::array<std::uint8_t, 64> head{};
  for (const Mark& mark : form.magic) {
    const std::size_t offset = mark.offset == kAtFirstOggPacket ? 27 : mark.offset;
    std::memcpy(head.data() + offset, mark.bytes.data(), mark.bytes.size());
  }
  return head;
}

TEST(FormsTable, EachRowIsFoundByItsOwnMarksNotByAnEarlierRow) {
  for (const FormRow& form : kForms) {
    const std::array<std::uint8_t, 64> head = HeadOf(form);
    const FormRow* found = FormAt(head.data(), head.size());
    ASSERT_NE(found, nullptr) << form.reportName;
    EXPECT_EQ(found->reportName, form.reportName);
    // One byte short of the last mark's end, the form is not taken.
    std::size_t end = 0;
    for (const Mark& mark : form.magic) {
      end = std::max(end, (mark.offset == kAtFirstOggPacket ? 27 : mark.offset) + mark.bytes.size());
    }
    const FormRow* cut = FormAt(head.data(), end - 1);
    EXPECT_TRUE(cut == nullptr || cut->container != form.container) << form.reportName;
  }
}

TEST(FormsTable, EachContainerNameAndExtensionBelongsToOneRow) {
  std::set<Container> containers;
  std::set<std::string_view> reportNames;
  std::set<std::string_view> jsonNames;
  std::set<std::string_view> extensions;
  for (const FormRow& form : kForms) {
    EXPECT_TRUE(containers.insert(form.container).second) << form.reportName;
    EXPECT_TRUE(reportNames.insert(form.reportName).second) << form.reportName;
    EXPECT_TRUE(jsonNames.insert(form.jsonName).second) << form.jsonName;
    EXPECT_EQ(FormOf(form.container), &form);
    for (const std::string_view extension : form.extensions) {
      if (extension.empty()) continue;
      EXPECT_TRUE(extensions.insert(extension).second) << extension;
      EXPECT_EQ(extension.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"), std::string_view::npos);
    }
  }
  EXPECT_EQ(FormOf(Container::Unknown), nullptr);
  EXPECT_EQ(extensions.size(), std::size(kFormExtensions));
}

TEST(FormsTable, RiffIdsAreTheRiffReadersRowsOnly) {
  const auto id = [](const char* text) {
    std::array<char, 4> bytes{};
    std::memcpy(bytes.data(), text, 4);
    return RiffFormOf(bytes);
  };
  EXPECT_EQ(id("RIFF"), Container::Wav);
  EXPECT_EQ(id("RIFX"), Container::Rifx);
  EXPECT_EQ(id("RF64"), Container::Rf64);
  EXPECT_EQ(id("BW64"), Container::Bw64);
  EXPECT_EQ(id("fLaC"), Container::Unknown);
  EXPECT_EQ(id("riff"), Container::Unknown);
}

}  // namespace
}  // namespace velmaris
