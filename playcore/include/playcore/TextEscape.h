// Text from a file or a file name, made safe for one line of text output
// (the commands' output, the viewer's log): a name ending in a newline, a box type of raw bytes or
// an invalid UTF-8 sequence must neither break the one-line-per-item layout nor put bytes on the
// terminal that are not text.
#pragma once

#include <string>
#include <string_view>

namespace playcore {

// Valid UTF-8 without control characters passes unchanged, except the
// backslash, which is doubled; \n, \r and \t are written as such; every
// other control character (C0, DEL, C1) and every byte of an invalid
// sequence as \xHH.
std::string EscapeForText(std::string_view text);

} // namespace playcore
