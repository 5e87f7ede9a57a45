#pragma once

#include <string>

namespace velmaris::cli {

// The decimal separator of the user's numeric locale (LC_NUMERIC and its overrides), as UTF-8;
// "." under the C locale or where the locale's separator cannot be had. Reads the process-wide
// locale, so call it once at start-up, before any thread starts; the process is left in the C
// locale, so that nothing else depends on the user's settings.
std::string UserDecimalSeparator();

// `text` in the character set `charset` converted to UTF-8; nothing where it cannot be.
bool ConvertToUtf8(const std::string& text, const std::string& charset, std::string* utf8);

// Sets up the standard streams to carry UTF-8 bytes unchanged.
void PrepareOutputStreams();

}  // namespace velmaris::cli
