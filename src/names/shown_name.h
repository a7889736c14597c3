// Names as velm shows them on the console and in the copy log.
#pragma once

#include <string>
#include <string_view>

namespace velm {

// The name with every control character written as '?', as ls shows names
// on a terminal: bytes below 0x20 and 0x7F, the C1 controls U+0080 to U+009F
// in UTF-8, and a lone byte 0x80 to 0x9F that is no part of a valid UTF-8
// sequence. A name can then neither start a line of its own nor send a
// terminal an escape sequence.
std::string shown_name(std::string_view name);

}  // namespace velm
