// The OEM code page of short names that other programs wrote with bytes
// past ASCII (ours are ASCII only).
#pragma once

#include <string>
#include <string_view>

namespace velm::fat {

// The code points of bytes in code page 850, the default of mtools and of
// DOS in Western Europe (the letters of code page 437 lie at the same bytes).
std::u32string decode_code_page_850(std::string_view bytes);

}  // namespace velm::fat
