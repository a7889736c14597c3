#include "descriptions/description_lookup.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "descriptions/list_file.h"
#include "descriptions/list_scanner.h"
#include "descriptions/list_stream.h"
#include "names/paths.h"

namespace velm {

namespace {

// Reads the list with the scanner; the list file, or kind absent when none
// of it could be read.
FileStatus scan_list_at(Files& files, const std::optional<std::string>& list,
                        ListScanner& scanner) {
  if (!list || !scan_list([&](const PieceReader& piece) { return files.read_pieces(*list, piece); },
                          scanner)) {
    return {};
  }
  FileStatus status = files.stat_path(*list);
  if (status.kind == FileKind::absent) {
    status.kind = FileKind::regular;  // read, though gone since
  }
  return status;
}

}  // namespace

void read_descriptions(Files& files, const std::vector<std::string>& paths,
                       const std::vector<std::size_t>& rows,
                       const std::function<void(std::size_t row, std::string entry)>& found,
                       std::vector<FileStatus>& lists_read, const ListSpellings* listed) {
  // By directory as written in the path words, viewed in paths.
  std::unordered_map<std::string_view, std::vector<std::size_t>> rows_by_directory;
  for (const std::size_t row : rows) {
    rows_by_directory[directory_of(paths[row])].push_back(row);
  }
  for (auto& [directory, directory_rows] : rows_by_directory) {
    const std::string path(directory);
    const std::vector<std::string>* spellings = nullptr;
    if (listed != nullptr) {
      if (const auto known = listed->find(path); known != listed->end()) {
        spellings = &known->second;
      }
    }
    const std::optional<std::string> list = find_description_list(files, path, spellings);
    if (!list) {
      continue;
    }
    // Name -> the first row of that name, for this directory only; the rows
    // of names named again apart, by their first row (few, and sorted).
    std::unordered_map<std::string, std::size_t> first_rows;
    std::vector<std::pair<std::size_t, std::size_t>> more_rows;
    std::size_t longest = 0;
    for (const std::size_t row : directory_rows) {
      std::string name = file_name_of(paths[row]);
      longest = std::max(longest, name.size());
      const auto [it, first] = first_rows.try_emplace(std::move(name), row);
      if (!first) {
        more_rows.emplace_back(it->second, row);
      }
    }
    std::vector<std::size_t>().swap(directory_rows);
    std::sort(more_rows.begin(), more_rows.end());
    ListScanner scanner(
        longest, [&](const std::string& name) { return first_rows.count(name) != 0; },
        [&](std::string name, std::string entry) {
          const auto it = first_rows.find(name);
          const std::size_t first = it->second;
          // Without memory for a copy of the entry, that row has none.
          for (auto more = std::lower_bound(more_rows.begin(), more_rows.end(),
                                            std::pair<std::size_t, std::size_t>{first, 0});
               more != more_rows.end() && more->first == first; ++more) {
            try {
              found(more->second, entry);
            } catch (const std::bad_alloc&) {
            }
          }
          found(first, std::move(entry));
          first_rows.erase(it);  // the first line of a name wins
        });
    if (const FileStatus read = scan_list_at(files, list, scanner); read.kind != FileKind::absent) {
      lists_read.push_back(read);
    }
  }
}

}  // namespace velm
