#include "drives/series_images.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace velm {

namespace {

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  for (std::size_t from = 0;;) {
    const std::size_t slash = path.find('/', from);
    parts.push_back(path.substr(from, slash == std::string_view::npos ? slash : slash - from));
    if (slash == std::string_view::npos) {
      return parts;
    }
    from = slash + 1;
  }
}

std::string joined(const std::vector<std::string_view>& parts, std::size_t from, std::size_t to) {
  std::string path;
  for (std::size_t i = from; i < to; ++i) {
    if (i != from) {
      path += '/';
    }
    path.append(parts[i]);
  }
  return path;
}

}  // namespace

std::vector<std::int64_t> existing_series_images(Files& files, const ImageName& series) {
  std::vector<std::int64_t> numbers;
  if (!series.is_series()) {
    return numbers;
  }
  // The part of the path that holds the number: the one where two numbers' names differ. The
  // folder above it is listed, whatever the series may give.
  const std::string first = series.path_for(1);
  const std::string second = series.path_for(2);
  const std::vector<std::string_view> a = components(first);
  const std::vector<std::string_view> b = components(second);
  std::size_t numbered = 0;
  while (numbered < a.size() && numbered < b.size() && a[numbered] == b[numbered]) {
    ++numbered;
  }
  const std::string above = joined(a, 0, numbered);
  const std::string below = joined(a, numbered + 1, a.size());
  // An absolute path's first part is empty: the root is listed.
  const std::string listed = numbered == 1 && above.empty() ? std::string("/") : above;
  for (const DirectoryEntry& entry : files.list_directory(listed)) {
    std::string candidate = numbered == 0 ? entry.name : above + "/" + entry.name;
    if (numbered + 1 < a.size()) {
      candidate += "/" + below;
    }
    const std::optional<std::int64_t> number = series.number_of(candidate);
    if (number && files.stat_path(candidate).kind == FileKind::regular) {
      numbers.push_back(*number);
    }
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

}  // namespace velm
