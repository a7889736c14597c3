// Names as velm shows them on the console and in the copy log.
#pragma once

#include <string>
#include <string_view>

namespace velm {

// The name with every character a terminal could act on written as '?': the
// bytes below 0x20 and 0x7F, the C1 controls U+0080 to U+009F, the
// bidirectional embeddings, overrides and isolates (U+202A to U+202E, U+2066
// to U+2069), and each byte that is no part of a valid UTF-8 sequence. A
// name can then neither start a line of its own, send a terminal an escape
// sequence, nor make the text around it read in another order.
std::string shown_name(std::string_view name);

}  // namespace velm
