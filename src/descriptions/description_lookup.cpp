#include "descriptions/description_lookup.h"

#include <optional>
#include <string_view>

#include "descriptions/list_file.h"
#include "descriptions/list_scanner.h"
#include "names/paths.h"

namespace velm {

namespace {

DescriptionIndex read_index(Platform& platform, const std::string& directory,
                            const std::unordered_set<std::string>& wanted) {
  const std::optional<std::string> list = find_description_list(platform, directory);
  if (!list) {
    return {};
  }
  ListScanner scanner(wanted);
  const Status read =
      platform.read_pieces(*list, [&](std::string_view piece) { return scanner.feed(piece); });
  if (!read) {
    return {};  // unreadable, or not a regular file: no list
  }
  scanner.finish();
  DescriptionIndex index;
  index.list_found = true;
  index.list = platform.stat_path(*list);
  index.entries = scanner.take_entries();
  return index;
}

}  // namespace

DescriptionCache::DescriptionCache(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    PathParts parts = split_path(path);
    wanted[parts.directory].insert(parts.base + parts.extension);
  }
}

DescriptionEntry find_description(Platform& platform, DescriptionCache& cache,
                                  const std::string& path) {
  const PathParts parts = split_path(path);
  const std::string& directory = parts.directory;
  auto it = cache.directories.find(directory);
  if (it == cache.directories.end()) {
    std::unordered_set<std::string>& wanted = cache.wanted[directory];
    wanted.insert(parts.base + parts.extension);
    it = cache.directories.emplace(directory, read_index(platform, directory, wanted)).first;
    cache.wanted.erase(directory);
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
