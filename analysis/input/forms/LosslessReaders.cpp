#include "input/forms/LosslessReaders.h"

#include "input/decoded/InputFile.h"
#include "input/flac/FlacReader.h"
#include "input/forms/Recognise.h"
#include "input/sndfile/SndfileReader.h"
#include "input/wavpack/WavPackReader.h"

namespace velmaris::forms {

namespace {

ContainerOpening Refused(const std::string& kind, const std::string& what) {
  ContainerOpening opening;
  opening.refusalKind = kind;
  opening.refusal = what;
  return opening;
}

}  // namespace

std::optional<ContainerOpening> LosslessReaders::Open(const std::string& path, const ReadFunction& read,
                                                      const std::uint8_t* head, std::size_t headBytes) const {
  InputFile file(read);
  std::string reason;
  if (!file.Open(path, &reason)) return Refused("cannot open", reason);
  const Recognised recognised = Recognise(head, headBytes, file);
  if (!recognised.form) {
    if (recognised.refusalKind.empty()) return std::nullopt;
    return Refused(recognised.refusalKind, recognised.name);
  }
  const Container container = recognised.form->container;
  switch (recognised.form->reader) {
    case FormReader::Riff: break;
    case FormReader::Flac: return OpenFlac(path, read, container == Container::OggFlac);
    case FormReader::WavPack: return OpenWavPack(path, read);
    case FormReader::Sndfile: return OpenSndfile(path, read, container);
  }
  return std::nullopt;
}

}  // namespace velmaris::forms
