#include "drives/image_name.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "names/letter_case.h"

namespace velm {

namespace {

constexpr std::array<std::string_view, 5> image_extensions = {".img", ".ima", ".vfd", ".flp",
                                                              ".dsk"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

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
