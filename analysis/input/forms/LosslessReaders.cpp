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
  switch (recognised.form) {
    case Form::Unknown:
    case Form::Riff: return std::nullopt;
    case Form::Flac: return OpenFlac(path, read, false);
    case Form::OggFlac: return OpenFlac(path, read, true);
    case Form::WavPack: return OpenWavPack(path, read);
    case Form::Aiff: return OpenSndfile(path, read, Container::Aiff);
    case Form::Aifc: return OpenSndfile(path, read, Container::Aifc);
    case Form::W64: return OpenSndfile(path, read, Container::W64);
    case Form::Caf: return OpenSndfile(path, read, Container::Caf);
    case Form::Lossy: return Refused("lossy", recognised.name);
    case Form::NotRead: return Refused("not read", recognised.name);
  }
  return std::nullopt;
}

}  // namespace velmaris::forms
