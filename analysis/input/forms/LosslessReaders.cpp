/*
 * Takes over the offered file, has its form recognised and passes it to the reader that form
 * names. Where no form matches, or the form is a RIFF one, the source goes back into the offer and
 * the result is empty. A file that cannot be read from its start, or whose form is refused, gives
 * an opening that carries only the refusal.
 */
#include "input/forms/LosslessReaders.h"

#include <memory>
#include <string>
#include <utility>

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

std::optional<ContainerOpening> LosslessReaders::Open(OfferedFile& offered) const {
  auto file = std::make_unique<InputFile>(offered.path, offered.read);
  std::string reason;
  // The source leaves the offer here, and a refusal does not put it back.
  if (!file->Take(std::move(offered.source), offered.length, &reason)) return Refused("cannot read", reason);
  const Recognised recognised = Recognise(offered.head, offered.headBytes, *file);
  if (!recognised.form) {
    // Without a form, an empty kind means unrecognised; a filled one means recognised but refused.
    if (recognised.refusalKind.empty()) {
      offered.source = file->GiveBack();
      return std::nullopt;
    }
    return Refused(recognised.refusalKind, recognised.name);
  }
  // Take did not set this, and the decoders need it before their first read.
  file->ExpectLength();
  const Container container = recognised.form->container;
  switch (recognised.form->reader) {
    case FormReader::Riff: break;
    case FormReader::Flac: return OpenFlac(std::move(file), container == Container::OggFlac);
    case FormReader::WavPack: return OpenWavPack(std::move(file));
    case FormReader::Sndfile: return OpenSndfile(std::move(file), container);
  }
  offered.source = file->GiveBack();
  return std::nullopt;
}

}  // namespace velmaris::forms
