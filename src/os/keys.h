// What a key read at a prompt yields.
#pragma once

namespace velm {

// A character key yields its code; these are the others.
inline constexpr int key_escape = 27;
inline constexpr int key_special = 0;  // a function or cursor key
inline constexpr int key_none = -1;    // no key could be read

}  // namespace velm
