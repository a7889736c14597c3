// The short name that goes with a long name, made as Windows makes it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "fat/short_name.h"

namespace velm::fat {

inline constexpr std::uint32_t max_alias_number = 999999;

// What the aliases of a name are made from: the name upper-cased, spaces
// and leading dots dropped, every character a short name cannot hold as
// '_', base and extension cut to 8 and 3.
struct AliasBasis {
  std::string base;  // never empty
  std::string extension;
  bool kept = false;  // the name is a valid 8.3 name: the basis itself is tried first

  // The basis as a short name: BASE.EXT.
  ShortName name() const;
  // BASE~n.EXT, the base shortened to make room for the tail.
  ShortName numbered(std::uint32_t n) const;
  // What numbered() depends on: bases of one stem give the same aliases.
  std::string stem() const;
};

// The basis of a valid name (see check_name).
AliasBasis alias_basis(std::string_view name);

// For a valid name: a valid 8.3 name keeps its basis as it is; any other
// takes the first of BASE~1 ... BASE~999999 for which taken(text) is false.
// Nothing when every one is taken.
std::optional<ShortName> short_alias(std::string_view name,
                                     const std::function<bool(const std::string&)>& taken);

}  // namespace velm::fat
