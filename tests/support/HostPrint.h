#pragma once

#include <ostream>

#include "core/Host.h"

namespace velmaris {

// gtest would print a scoped enum as its bytes.
inline void PrintTo(MessageStyle style, std::ostream* out) { *out << "style " << static_cast<int>(style); }
inline void PrintTo(MessageAnswer answer, std::ostream* out) { *out << "answer " << static_cast<int>(answer); }

}  // namespace velmaris
