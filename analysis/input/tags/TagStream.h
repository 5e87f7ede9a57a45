#pragma once

// TagLib's view of a file: the open file of the run, read through the file layer, never opened
// again and never written.

#include <taglib/tiostream.h>

#include <string>

namespace velmaris::forms {

class InputFile;

class TagStream : public TagLib::IOStream {
 public:
  explicit TagStream(InputFile& file);

  TagLib::FileName name() const override { return name_.c_str(); }
  TagLib::ByteVector readBlock(unsigned long length) override;
  void writeBlock(const TagLib::ByteVector&) override {}
  void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
  void removeBlock(unsigned long, unsigned long) override {}
  bool readOnly() const override { return true; }
  bool isOpen() const override { return true; }
  void seek(long offset, Position from) override;
  long tell() const override { return position_; }
  long length() override { return length_; }
  void truncate(long) override {}

 private:
  InputFile& file_;
  std::string name_;
  long length_;
  long position_ = 0;
};

}  // namespace velmaris::forms
