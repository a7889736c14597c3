// Path splitting and joining: a split path joins back to itself, and parts
// joined into a path split into the same parts again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "names/paths.h"

namespace {

bool is_separator(char c) { return c == '/'; }

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

bool same(const velm::PathParts& a, const velm::PathParts& b) {
  return a.directory == b.directory && a.base == b.base && a.extension == b.extension;
}

// Parts from arbitrary text: the bytes are dealt out to the three parts at
// the zero bytes, then made into parts that a path can hold (a base without
// separators, an extension without dots or separators after its first dot).
velm::PathParts parts_from(std::string_view input) {
  std::string pieces[4];
  int which = 1;
  for (const char c : input) {
    if (c == '\0') {
      which = which % 3 + 1;
    } else {
      pieces[which] += c;
    }
  }
  velm::PathParts parts;
  parts.directory = pieces[1];
  for (const char c : pieces[3]) {
    if (!is_separator(c) && c != '.') {
      parts.extension += c;
    }
  }
  for (const char c : pieces[2]) {
    // A dot in the base would start the extension when there is none.
    if (!is_separator(c) && (c != '.' || !parts.extension.empty())) {
      parts.base += c;
    }
  }
  if (!pieces[3].empty() && pieces[3][0] == '.') {
    parts.extension = "." + parts.extension;
  }
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // Any text: split and joined again, it is the same text.
  const velm::PathParts split = velm::split_path(input);
  require(velm::join_path(split) == input);
  require(split.directory.empty() || is_separator(split.directory.back()));
  require(split.extension.empty() || split.extension.front() == '.');
  require(split.base.find('/') == std::string::npos);
  require(split.extension.find('/') == std::string::npos);
  require(split.extension.empty() || split.extension.find('.', 1) == std::string::npos);
  require(velm::file_name_of(input) == split.base + split.extension);

  // Parts: joined, they split into the same parts, with the separator and
  // the dot that joining adds.
  const velm::PathParts parts = parts_from(input);
  const std::string joined = velm::join_path(parts);
  velm::PathParts expected = parts;
  if (!expected.directory.empty() && !is_separator(expected.directory.back())) {
    expected.directory += '/';
  }
  if (!expected.extension.empty() && expected.extension.front() != '.') {
    expected.extension = "." + expected.extension;
  }
  require(same(velm::split_path(joined), expected));
  require(velm::join_path(velm::split_path(joined)) == joined);
  return 0;
}
