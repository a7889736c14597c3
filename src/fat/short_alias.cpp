/*
 * Derives from a long name a short one that is not in use. The name is reduced once to a base and
 * an extension, and numbered tails are then laid over that basis until the caller's predicate says
 * that one is free. The predicate sees each candidate as text, not in its padded form. Nothing is
 * kept between calls, so a caller naming several files must make each alias count as taken before
 * asking for the next.
 */
#include "fat/short_alias.h"

#include <algorithm>

#include "fat/utf.h"

namespace velm::fat {
namespace {

constexpr char stand_in = '_';
constexpr char tail_mark = '~';
constexpr char32_t ascii_end = 0x80;

char basis_character(char32_t c) {
  // The range is tested before the cast, which would otherwise cut U+0141 down to 0x41 and let it
  // pass as 'A'.
  if (c < ascii_end && short_name_character(static_cast<char>(c))) {
    return to_upper(static_cast<char>(c));
  }
  return stand_in;
}

// Nothing is bounded here: the base must be at most 8 characters and the extension at most 3, as
// alias_basis() cuts them.
ShortName padded(std::string_view base, std::string_view extension) {
  ShortName name;
  name.fill(' ');
  std::copy(base.begin(), base.end(), name.begin());
  std::copy(extension.begin(), extension.end(), name.begin() + short_base_length);
  return name;
}

}  // namespace

ShortName AliasBasis::name() const { return padded(base, extension); }

ShortName AliasBasis::numbered(std::uint32_t n) const {
  char digits[short_base_length];
  std::size_t count = 0;
  for (std::uint32_t rest = n; count == 0 || rest > 0; rest /= 10) {
    digits[count++] = static_cast<char>('0' + rest % 10);
  }
  const std::size_t tail = count + 1;
  // The tail shares the base's 8 places: n = 100 has a tail of 4, so QUARTERL keeps QUAR. The
  // subtraction is unsigned, so n may have at most 7 digits.
  ShortName alias = padded(std::string_view(base).substr(0, short_base_length - tail), extension);
  std::size_t at = std::min(base.size(), short_base_length - tail);
  alias[at++] = tail_mark;
  while (count > 0) {
    alias[at++] = static_cast<std::uint8_t>(digits[--count]);
  }
  return alias;
}

std::string AliasBasis::stem() const {
  // The shortest tail, "~1", leaves this much of the base.
  constexpr std::size_t longest_kept = short_base_length - 2;
  std::string stem = base.substr(0, longest_kept);
  stem += '.';
  stem += extension;
  return stem;
}

AliasBasis alias_basis(std::string_view name) {
  // A dot counts once something but spaces and dots came before it.
  std::size_t last_dot = std::string_view::npos;
  bool begun = false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '.' && begun) {
      last_dot = i;
    }
    begun = begun || (name[i] != '.' && name[i] != ' ');
  }
  AliasBasis basis;
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t here = at;
    const char32_t c = next_code_point(name, at);
    if (c == ' ' || c == '.') {
      continue;
    }
    // Both are byte positions; `here` holds the character's start because next_code_point() has
    // already moved `at` on.
    if (last_dot != std::string_view::npos && here > last_dot) {
      if (basis.extension.size() < short_extension_length) {
        basis.extension += basis_character(c);
      }
    } else if (basis.base.size() < short_base_length) {
      basis.base += basis_character(c);
    }
  }
  if (basis.base.empty()) {
    basis.base += stand_in;
  }
  // Asked of the name itself, since the basis has already lost what could make it invalid.
  basis.kept = valid_short_name(name);
  return basis;
}

std::optional<ShortName> short_alias(std::string_view name,
                                     const std::function<bool(const std::string&)>& taken) {
  const AliasBasis basis = alias_basis(name);
  if (basis.kept && !taken(short_name_text(basis.name()))) {
    return basis.name();
  }
  for (std::uint32_t n = 1; n <= max_alias_number; ++n) {
    const ShortName candidate = basis.numbered(n);
    if (!taken(short_name_text(candidate))) {
      return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace velm::fat
