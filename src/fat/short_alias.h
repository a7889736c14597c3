// The short name that goes with a long name, made as Windows makes it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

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

// For each alias stem of a directory, the first number that may be free:
// every number below it was taken when last tried, and nothing but the
// removal of an entry, which forgets the hints, frees one.
using AliasHints = std::unordered_map<std::string, std::uint32_t>;

// The alias of a new long name in a directory where taken(text) tells the
// short names a lookup would find: as short_alias chooses it, the numbers
// tried before skipped by the directory's hints.
template <typename Taken>
std::optional<ShortName> short_alias(std::string_view name, AliasHints& hints, const Taken& taken) {
  const AliasBasis basis = alias_basis(name);
  const ShortName plain = basis.name();
  if (basis.kept && !taken(short_name_text(plain))) {
    return plain;
  }
  std::uint32_t& next = hints.try_emplace(basis.stem(), 1).first->second;
  for (; next <= max_alias_number; ++next) {
    const ShortName candidate = basis.numbered(next);
    if (!taken(short_name_text(candidate))) {
      return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace velm::fat
