#include "descriptions/description_lookup.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "descriptions/list_file.h"
#include "names/paths.h"

namespace velm {

namespace {

// Blank, tab, line feed, vertical tab, form feed and carriage return: the
// white space that begins a line and ends an unquoted name.
bool is_list_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

struct ListLine {
  std::string name;
  std::string entry;  // the line without its leading white space
};

// nullopt when the line names no file.
std::optional<ListLine> parse_list_line(std::string_view line) {
  // A zero byte ends the line's text.
  line = line.substr(0, line.find('\0'));
  std::size_t start = 0;
  while (start < line.size() && is_list_space(line[start])) {
    ++start;
  }
  line.remove_prefix(start);
  if (line.empty()) {
    return std::nullopt;
  }
  std::string_view name;
  if (line.front() == '"') {
    const auto close = line.find('"', 1);
    if (close == std::string_view::npos) {
      return std::nullopt;  // an unterminated quote names no file
    }
    name = line.substr(1, close - 1);
  } else {
    std::size_t end = 0;
    while (end < line.size() && !is_list_space(line[end])) {
      ++end;
    }
    name = line.substr(0, end);
  }
  if (name.empty()) {
    return std::nullopt;
  }
  return ListLine{std::string(name), std::string(line)};
}

// text as read from the list: no carriage returns, nothing after a 0x1A.
DescriptionIndex index_description_list(std::string_view text) {
  DescriptionIndex index;
  index.list_found = true;
  index.entries.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (std::optional<ListLine> parsed = parse_list_line(line)) {
      // The first line for a name wins.
      index.entries.try_emplace(std::move(parsed->name), std::move(parsed->entry));
    }
  }
  return index;
}

DescriptionIndex read_index(Platform& platform, const std::string& directory) {
  const std::optional<std::string> list = find_description_list(platform, directory);
  if (!list) {
    return {};
  }
  const Result<std::string> text = read_text_file(platform, *list);
  if (!text) {
    return {};
  }
  return index_description_list(*text);
}
}  // namespace

DescriptionEntry find_description(Platform& platform, DescriptionCache& cache,
                                  const std::string& path) {
  const PathParts parts = split_path(path);
  const std::string directory = parts.drive + parts.directory;
  auto it = cache.directories.find(directory);
  if (it == cache.directories.end()) {
    it = cache.directories.emplace(directory, read_index(platform, directory)).first;
  }
  const DescriptionIndex& index = it->second;
  if (!index.list_found) {
    return {EntryLookup::no_list, {}};
  }
  const auto found = index.entries.find(parts.base + parts.extension);
  if (found == index.entries.end()) {
    return {EntryLookup::not_listed, {}};
  }
  return {EntryLookup::found, found->second};
}

}  // namespace velm
