// The pieces the console texts are made of (messages*.cpp only).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drives/floppy_formats.h"

namespace velm::messages {

inline std::string text(std::string_view a, std::string_view b = {}, std::string_view c = {},
                        std::string_view d = {}, std::string_view e = {}) {
  std::string joined;
  joined.reserve(a.size() + b.size() + c.size() + d.size() + e.size());
  joined.append(a).append(b).append(c).append(d).append(e);
  return joined;
}

inline std::string number(std::int64_t value) { return std::to_string(value); }
inline std::string number(std::uint64_t value) { return std::to_string(value); }

// "160, 180, ... 1440 (default) or 2880", from the table of formats.
inline std::string format_list(bool mark_default) {
  const std::vector<unsigned> sizes = floppy_format_sizes();
  std::string list;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    if (i != 0) {
      list += i + 1 == sizes.size() ? " or " : ", ";
    }
    list += number(std::uint64_t{sizes[i]});
    if (mark_default && sizes[i] == default_format_kb) {
      list += " (default)";
    }
  }
  return list;
}

}  // namespace velm::messages
