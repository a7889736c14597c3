// The columns a shown text takes on a terminal, and its end cut to a width.
// The text is what shown_name gives: valid UTF-8, no controls.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velm {

// The columns the text takes at most: one a character, two for the wide
// characters of East Asian scripts and for emoji (a combining mark, which
// takes none, counts one: never fewer columns than a terminal gives it).
std::size_t columns_of(std::string_view text);

// The text when it takes at most `columns` columns; else its end behind
// "...", as much of it as fits in `columns` with them; "" when not even
// "..." and one character fit.
std::string end_within(std::string_view text, std::size_t columns);

}  // namespace velm
