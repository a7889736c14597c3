#include "drives/image_name.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <vector>

#include "names/letter_case.h"

namespace velm {

namespace {

constexpr std::array<std::string_view, 5> image_extensions = {".img", ".ima", ".vfd", ".flp",
                                                              ".dsk"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// What one character of a series' name may be.
enum class Slot { fixed, digit, nonzero };

struct Position {
  Slot slot = Slot::fixed;
  char fixed = 0;
};

// The characters of the names of a series whose number takes `digits` digits:
// the first digit is not 0 unless zeros pad the number to its field's width.
std::vector<Position> positions(std::string_view before, std::string_view after, unsigned width,
                                std::size_t digits) {
  std::vector<Position> all;
  all.reserve(before.size() + digits + after.size());
  for (const char c : before) {
    all.push_back({Slot::fixed, c});
  }
  for (std::size_t i = 0; i < digits; ++i) {
    all.push_back({i == 0 && digits > width ? Slot::nonzero : Slot::digit, 0});
  }
  for (const char c : after) {
    all.push_back({Slot::fixed, c});
  }
  return all;
}

// The character that both positions allow, the lowest digit where both are
// free; nullopt when none.
std::optional<char> common(const Position& a, const Position& b) {
  if (a.slot == Slot::fixed && b.slot == Slot::fixed) {
    return a.fixed == b.fixed ? std::optional<char>(a.fixed) : std::nullopt;
  }
  if (a.slot == Slot::fixed || b.slot == Slot::fixed) {
    const Position& fixed = a.slot == Slot::fixed ? a : b;
    const Position& free = a.slot == Slot::fixed ? b : a;
    const bool allowed = is_digit(fixed.fixed) && (free.slot == Slot::digit || fixed.fixed != '0');
    return allowed ? std::optional<char>(fixed.fixed) : std::nullopt;
  }
  return a.slot == Slot::nonzero || b.slot == Slot::nonzero ? '1' : '0';
}

// The digits [from, to) of name, the number of one series, hold one that is
// not 0 (a number padded to its field's width may begin with zeros): when
// none does, the last digit that the other series leaves free too becomes a 1.
void make_nonzero(std::string& name, const std::vector<Position>& other, std::size_t from,
                  std::size_t to) {
  if (std::string_view(name).substr(from, to - from).find_first_not_of('0') !=
      std::string_view::npos) {
    return;
  }
  for (std::size_t i = to; i > from; --i) {
    if (other[i - 1].slot != Slot::fixed) {
      name[i - 1] = '1';  // the last digit: the lowest number
      return;
    }
  }
}

}  // namespace

Result<ImageName> ImageName::parse(std::string_view mapping) {
  ImageName name;
  std::string* part = &name.before_;
  for (std::size_t i = 0; i < mapping.size(); ++i) {
    if (mapping[i] != '%') {
      *part += mapping[i];
      continue;
    }
    const std::string_view rest = mapping.substr(i + 1);
    if (!rest.empty() && rest[0] == '%') {
      *part += '%';
      ++i;
      continue;
    }
    if (name.series_) {
      return fail(EINVAL);  // a second field
    }
    if (!rest.empty() && rest[0] == 'd') {
      i += 1;
    } else if (rest.size() >= 3 && rest[0] == '0' && is_digit(rest[1]) && rest[1] != '0' &&
               rest[2] == 'd') {
      name.width_ = static_cast<unsigned>(rest[1] - '0');
      i += 3;
    } else {
      return fail(EINVAL);
    }
    name.series_ = true;
    part = &name.after_;
  }
  return name;
}

ImageName ImageName::single(std::string path) {
  ImageName name;
  name.before_ = std::move(path);
  return name;
}

std::string ImageName::path_for(std::int64_t number) const {
  if (!series_) {
    return before_;
  }
  std::string digits = std::to_string(number);
  if (digits.size() < width_) {
    digits.insert(0, width_ - digits.size(), '0');
  }
  return before_ + digits + after_;
}

bool ImageName::gives(std::string_view path) const {
  if (!series_) {
    return path == before_;
  }
  if (path.size() <= before_.size() + after_.size() || !path.starts_with(before_) ||
      !path.ends_with(after_)) {
    return false;
  }
  const std::string_view digits =
      path.substr(before_.size(), path.size() - before_.size() - after_.size());
  if (!std::all_of(digits.begin(), digits.end(), is_digit) ||
      digits.find_first_not_of('0') == std::string_view::npos) {
    return false;  // not a number, or disk 0
  }
  // At least the field's width, zeros only as padding up to it.
  return digits.size() >= width_ && (digits.front() != '0' || digits.size() == width_);
}

std::optional<std::int64_t> ImageName::number_of(std::string_view path) const {
  if (!series_ || !gives(path)) {
    return std::nullopt;
  }
  const std::string_view digits =
      path.substr(before_.size(), path.size() - before_.size() - after_.size());
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return number;
}

std::optional<std::string> ImageName::shared_name(const ImageName& other) const {
  if (!series_ || !other.series_) {
    const ImageName& single = series_ ? other : *this;
    const ImageName& rest = series_ ? *this : other;
    return rest.gives(single.before_) ? std::optional<std::string>(single.before_) : std::nullopt;
  }
  const std::size_t fixed = before_.size() + after_.size();
  const std::size_t other_fixed = other.before_.size() + other.after_.size();
  const std::size_t fewest = std::max<std::size_t>(1, width_);
  const std::size_t other_fewest = std::max<std::size_t>(1, other.width_);
  // From this many digits on, both numbers are longer than their fields and
  // the fixed parts at both ends no longer reach each other: a longer number
  // only adds digits that both leave free.
  const std::size_t most = fewest + width_ + other.width_ + fixed + other_fixed + 2;
  for (std::size_t digits = fewest; digits <= most; ++digits) {
    const std::size_t length = fixed + digits;
    if (length < other_fixed + other_fewest) {
      continue;
    }
    const std::vector<Position> mine = positions(before_, after_, width_, digits);
    const std::vector<Position> theirs =
        positions(other.before_, other.after_, other.width_, length - other_fixed);
    std::string name(length, '\0');
    bool possible = true;
    for (std::size_t i = 0; i < length && possible; ++i) {
      const std::optional<char> c = common(mine[i], theirs[i]);
      possible = c.has_value();
      name[i] = c.value_or('\0');
    }
    if (possible) {
      make_nonzero(name, theirs, before_.size(), length - after_.size());
      make_nonzero(name, mine, other.before_.size(), length - other.after_.size());
    }
    if (possible && gives(name) && other.gives(name)) {
      return name;
    }
  }
  return std::nullopt;
}

bool has_image_extension(std::string_view path) {
  for (const std::string_view extension : image_extensions) {
    if (path.size() >= extension.size() &&
        equals_ignoring_case(path.substr(path.size() - extension.size()), extension)) {
      return true;
    }
  }
  return false;
}

}  // namespace velm
