#pragma once

#include <string>

namespace velmaris::testing {

// The texts of the analysis's two message boxes, as a person reads them.
inline const std::string kNotComparable =
    "Files are not comparable due to different sample frequency and/or bit resolution and/or number of "
    "channels (currently only 16 bit stereo supported)! Comparison aborted!";
inline const std::string kFrameQuestion =
    "The number of samples of both files are not identical!\r\n"
    "Velmaris assumes, that the longer WAVE-file has inserted 'zeroes' \r\n"
    "at the begin and/or at the end and will try to compensate this.\r\n"
    "(OK starts comparison, CANCEL aborts comparison)";

}  // namespace velmaris::testing
