/*
 * Matches one pass over a directory's description list against the wanted names by binary search
 * in a sorted index, and hands each match to the caller under its position in names. The scanner
 * asks about a name as soon as it is complete and delivers the line later, so both callbacks go
 * through the same lookup.
 */
#include "descriptions/folder_descriptions.h"

#include <algorithm>
#include <cstdint>

#include "descriptions/list_scanner.h"
#include "descriptions/list_stream.h"

namespace velm {

FileStatus read_folder_descriptions(
    Files& files, const DirectoryHandle& dir, std::string_view list,
    const std::vector<std::string_view>& names,
    const std::function<void(std::size_t index, std::string entry)>& found) {
  // The indexes of names in the order of their names, each a name still wanted until its line
  // is kept: the first line of a name wins.
  std::vector<std::uint32_t> by_name(names.size());
  std::size_t longest = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    by_name[i] = static_cast<std::uint32_t>(i);
    longest = std::max(longest, names[i].size());
  }
  std::sort(by_name.begin(), by_name.end(),
            [&](std::uint32_t a, std::uint32_t b) { return names[a] < names[b]; });
  std::vector<bool> kept(names.size(), false);
  const auto wanted_index = [&](std::string_view name) -> std::size_t {
    const auto it = std::lower_bound(
        by_name.begin(), by_name.end(), name,
        [&](std::uint32_t index, std::string_view wanted) { return names[index] < wanted; });
    // names.size() stands for "not wanted", both for an unknown name and for one already kept, so
    // a second line of the name is dropped.
    if (it == by_name.end() || names[*it] != name || kept[*it]) {
      return names.size();
    }
    return *it;
  };
  ListScanner scanner(
      longest, [&](const std::string& name) { return wanted_index(name) < names.size(); },
      [&](std::string name, std::string entry) {
        // The lookup has to come before the flag is set: once kept, the name would give
        // names.size(), which is out of range for kept.
        const std::size_t index = wanted_index(name);
        kept[index] = true;
        found(index, std::move(entry));
      });
  if (!scan_list(
          [&](const PieceReader& piece) { return files.read_entry_pieces(dir, list, piece); },
          scanner)) {
    return {};
  }
  const Result<EntryStatus> entry = files.stat_entry(dir, list);
  FileStatus status = entry ? entry->status : FileStatus();
  if (status.kind == FileKind::absent) {
    status.kind = FileKind::regular;  // read, though gone since
  }
  return status;
}

}  // namespace velm
