#pragma once

// File names as velmaris-cli shows them. A name is bytes; it is shown as UTF-8 with every byte
// that is not part of valid UTF-8, every ASCII control character (TAB and LF among them), the
// backslash and each byte of a C1 or a bidirectional control written as \xHH. So a name always
// fits on one line and in one tab-separated field, a terminal shows it as it is, JSON gets valid
// UTF-8, and the text reads back to the same bytes.

#include <optional>
#include <string>
#include <string_view>

namespace velmaris::cli {

std::string EscapedName(std::string_view name);

// The bytes an escaped name stands for: each \xHH (either letter case) becomes its byte. A
// backslash that does not start such an escape gives nothing, and `error` says why.
std::optional<std::string> UnescapedName(std::string_view text, std::string* error);

}  // namespace velmaris::cli
