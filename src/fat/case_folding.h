// Unicode simple case folding, the letter case rule of FAT long names.
#pragma once

#include <string>
#include <string_view>

namespace velm::fat {

// The simple case folding of a code point (itself when it has none).
char32_t fold_case(char32_t c);
// Every code point folded.
std::u32string fold_case(std::u32string_view text);

}  // namespace velm::fat
