#pragma once

#include "input/DataLayout.h"
#include "input/FileLayer.h"
#include "run/AnalysisRun.h"

namespace velmaris {

// File n, whose header was read, where it is no RIFF form and a container reader is plugged in:
// from then on the file reads as the frames the reader decodes, or, where the reader refuses
// it, the refusal stands in analysis.decoded as a fault.
void OpenContainer(AnalysisRun& analysis, int n);
// `file` opened on file n as the run reads it: decoded where the run decodes it.
bool OpenAgain(AnalysisRun& analysis, int n, WavFile& file);
// A RIFX file's samples are stored big-endian: from now on `file` serves them little-endian.
void ServeLittleEndian(const DataLayout& layout, WavFile& file);

}  // namespace velmaris
