// Opening a manifest's entries beneath the copy folder, by the kernel's way and by hand: the
// links of a copy folder that point out of it, and the names that climb out, are refused.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BeneathFolder.h"
#include "support/WavWriter.h"

namespace velmaris::cli {
namespace {

namespace fs = std::filesystem;
using velmaris::testing::TempDir;

// Reads from the descriptor's current position in pieces of up to 256 bytes. It stops at the end
// or at an error, so a failed read gives the bytes so far, or an empty string.
std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[256];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, static_cast<std::size_t>(got));
  return bytes;
}

// The two ways have a column each because they may rightly disagree, as they do on links that stay
// inside the folder.
struct Case {
  const char* path;
  BeneathOutcome kernel;
  BeneathOutcome byHand;
};

TEST(BeneathFolder, OpensWhatIsInsideAndRefusesWhatLeadsOut) {
  TempDir dir;
  const fs::path copies = dir.path() / "copies";
  fs::create_directories(copies / "sub");
  // The outside file really exists and can be read, so a way that let a path climb out would open
  // it; a refusal cannot be confused with a missing file.
  std::ofstream(dir.path() / "secret.wav") << "outside";
  std::ofstream(copies / "a.wav") << "inside";
  std::ofstream(copies / "sub" / "b.wav") << "below";
  fs::create_symlink("../secret.wav", copies / "out.wav");
  fs::create_symlink(dir.path() / "secret.wav", copies / "absolute-out.wav");
  // A link to a folder in the middle of a path, unlike the two above, which are the last part of
  // theirs.
  fs::create_symlink("..", copies / "up");
  fs::create_symlink("a.wav", copies / "in.wav");
  fs::create_symlink("sub", copies / "sub-link");
  // A plain blocking open of a FIFO for reading waits for a writer, and there is none here: an
  // implementation that opened it so would hang the test.
  ASSERT_EQ(::mkfifo((copies / "fifo.wav").c_str(), 0600), 0);

  const std::vector<Case> cases = {
      {"a.wav", BeneathOutcome::Opened, BeneathOutcome::Opened},
      {"sub/b.wav", BeneathOutcome::Opened, BeneathOutcome::Opened},
      {"missing.wav", BeneathOutcome::Missing, BeneathOutcome::Missing},
      {"sub/missing/x.wav", BeneathOutcome::Missing, BeneathOutcome::Missing},
      {"out.wav", BeneathOutcome::Refused, BeneathOutcome::Refused},
      {"absolute-out.wav", BeneathOutcome::Refused, BeneathOutcome::Refused},
      {"up/secret.wav", BeneathOutcome::Refused, BeneathOutcome::Refused},
      {"../secret.wav", BeneathOutcome::Refused, BeneathOutcome::Refused},
      {"sub/../../secret.wav", BeneathOutcome::Refused, BeneathOutcome::Refused},
      {"/etc/passwd", BeneathOutcome::Refused, BeneathOutcome::Refused},
      {"a.wav/x", BeneathOutcome::Refused, BeneathOutcome::Refused},
      {"sub", BeneathOutcome::Refused, BeneathOutcome::Refused},
      {"fifo.wav", BeneathOutcome::Refused, BeneathOutcome::Refused},
      // A link that stays inside: the kernel follows it, the way by hand follows no link.
      {"in.wav", BeneathOutcome::Opened, BeneathOutcome::Refused},
      {"sub-link/b.wav", BeneathOutcome::Opened, BeneathOutcome::Refused},
  };
  // Both ways start from this one descriptor, and the paths of the cases are relative to it.
  // O_DIRECTORY makes the open fail on anything but a folder.
  const int folder = ::open(copies.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  for (const Case& c : cases) {
    for (const BeneathWay way : {BeneathWay::Kernel, BeneathWay::ByHand}) {
      const BeneathOutcome want = way == BeneathWay::Kernel ? c.kernel : c.byHand;
      const BeneathFile file = OpenBeneath(folder, c.path, way);
      const char* wayName = way == BeneathWay::Kernel ? "kernel" : "by hand";
      EXPECT_EQ(file.outcome, want) << c.path << " " << wayName << ": " << file.reason;
      // Outcome, descriptor and reason must agree: a descriptor exactly when opened, a reason
      // exactly when not.
      EXPECT_EQ(file.fd >= 0, want == BeneathOutcome::Opened) << c.path << " " << wayName;
      EXPECT_EQ(file.reason.empty(), want == BeneathOutcome::Opened) << c.path << " " << wayName;
      if (file.fd < 0) continue;
      // Looks at the bytes as well as the outcome, so reaching the outside file under an "opened"
      // result fails too.
      EXPECT_NE(ReadAll(file.fd), "outside") << c.path << " " << wayName;
      ::close(file.fd);
    }
  }
  ::close(folder);
}

}  // namespace
}  // namespace velmaris::cli
