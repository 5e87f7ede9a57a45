/*
 * Gives the metadata of an already open file: its source is wrapped in a local InputFile, its
 * first bytes are matched to a form, and that form's container tells the tag reader what to read.
 * A source that cannot be taken, or a head that matches no form, ends in an empty result.
 */
#include "input/forms/OpenFileMetadata.h"

#include <array>
#include <memory>

#include "input/ByteSource.h"
#include "input/FileLayer.h"
#include "input/decoded/InputFile.h"
#include "input/forms/Recognise.h"
#include "input/tags/FormMetadata.h"

namespace velmaris::forms {

namespace {

// The run's source lent to an InputFile, which would otherwise own it.
class LentSource : public ByteSource {
 public:
  explicit LentSource(ByteSource& source) : source_(source) {}
  long Read(std::uint8_t* buffer, std::size_t size) override { return source_.Read(buffer, size); }
  bool Seek(std::uint64_t offset) override { return source_.Seek(offset); }
  SourceFailure Failure() const override { return source_.Failure(); }

 private:
  ByteSource& source_;
};

}  // namespace

metadata::FileMetadata ReadOpenFileMetadata(ByteSource& file, std::uint64_t length, const std::string& path) {
  InputFile input(path, ReadFunction{});
  std::string reason;
  if (!input.Take(std::make_unique<LentSource>(file), length, &reason)) return {};
  std::array<std::uint8_t, 64> head{};
  const std::size_t got = input.ReadSome(head.data(), head.size());
  // A short file gives fewer than 64 bytes, so `got` and not the array's size bounds the matching.
  const Recognised recognised = Recognise(head.data(), got, input);
  // Lossy and MP4 files are recognised as well, but with a refusal and a null form, so they end
  // here too.
  if (!recognised.form) return {};
  return ReadFormMetadata(input, recognised.form->container);
}

}  // namespace velmaris::forms
