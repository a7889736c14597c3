#include "sources/analysis.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <tuple>
#include <unordered_set>

#include "descriptions/description_lookup.h"
#include "names/paths.h"
#include "report/messages.h"
#include "sources/source_files.h"

namespace velm {

namespace {

using messages::FloppyFormat;

// The most demanding format first.
constexpr std::array<FloppyFormat, 4> formats = {FloppyFormat::ed_35, FloppyFormat::hd_35,
                                                 FloppyFormat::hd_525, FloppyFormat::dd_35};

// The most a floppy of each class below the advised one holds, in the units
// it is counted in: a file beyond it needs at least the next class. 1.44 MB:
// 2847 clusters of 512 bytes; 1.2 MB: 2371 of 512; 720 KB: 713 of 1024;
// 360 KB: 354 of 1024.
constexpr std::int64_t hd_35_sectors = 2847;
constexpr std::int64_t hd_525_sectors = 2371;
constexpr std::int64_t dd_35_kb = 713;
constexpr std::int64_t dd_525_kb = 354;

// Index into formats, or formats.size() when any floppy takes the file.
std::size_t classify(std::int64_t kb_units, std::int64_t sector_units) {
  if (sector_units > hd_35_sectors) {
    return 0;
  }
  if (sector_units > hd_525_sectors) {
    return 1;
  }
  if (kb_units > dd_35_kb) {
    return 2;
  }
  if (kb_units > dd_525_kb) {
    return 3;
  }
  return formats.size();
}

std::string_view name_in(const std::string& path) {
  return std::string_view(path).substr(directory_of(path).size());
}

// Drops the rows that name the file of an earlier row under the same name
// (the same device and inode, the same name on the disk): it is copied,
// logged and described once. found_rows keeps the others, in order.
void drop_repeated_namings(FileTable& table, std::vector<std::size_t>& found_rows) {
  const auto key = [&](std::size_t row) {
    const FileIdentity& identity = table.identities[row];
    return std::make_tuple(identity.device, identity.inode, name_in(table.paths[row]));
  };
  std::vector<std::size_t> by_file = found_rows;
  std::stable_sort(by_file.begin(), by_file.end(),
                   [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  bool any_dropped = false;
  for (std::size_t i = 1; i < by_file.size(); ++i) {
    if (key(by_file[i]) == key(by_file[i - 1])) {
      set_file_missing(table, by_file[i]);  // a later row: the sort is stable
      any_dropped = true;
    }
  }
  if (any_dropped) {
    std::erase_if(found_rows, [&](std::size_t row) { return !table.is_waiting(row); });
  }
}

}  // namespace

std::optional<FloppyFormat> format_needed(const FileTable& table,
                                          const std::vector<std::size_t>& left_out) {
  std::size_t most_demanding = formats.size();
  auto next_left_out = left_out.begin();
  for (std::size_t row = 0; row < table.rows(); ++row) {
    if (next_left_out != left_out.end() && *next_left_out == row) {
      ++next_left_out;
      continue;
    }
    if (table.is_waiting(row)) {
      most_demanding =
          std::min(most_demanding, classify(table.kb_units[row], table.sector_units[row]));
    }
  }
  if (most_demanding == formats.size()) {
    return std::nullopt;
  }
  return formats[most_demanding];
}

unsigned format_kb_of(FloppyFormat format) {
  switch (format) {
    case FloppyFormat::ed_35:
      return 2880;
    case FloppyFormat::hd_35:
      return 1440;
    case FloppyFormat::hd_525:
      return 1200;
    case FloppyFormat::dd_35:
      break;
  }
  return 720;
}

void advise_format(Console& console, const FileTable& table) {
  if (const std::optional<FloppyFormat> format = format_needed(table)) {
    console.write_console(messages::format_needed(*format));
  }
}

std::vector<std::string> source_directories_of(const std::vector<std::string>& path_words) {
  std::vector<std::string> directories;
  std::unordered_set<std::string_view> seen;
  for (const std::string& path : path_words) {
    const std::string_view directory = directory_of(path);
    if (seen.insert(directory).second) {
      directories.emplace_back(directory);
    }
  }
  return directories;
}

Analysis analyse_files(Files& files, Console& console, std::vector<std::string> path_words,
                       const AnalysisSettings& settings) {
  Analysis analysis;
  FileTable table;
  switch (create_file_table(table, path_words.size(), settings.failing)) {
    case TableArray::none:
      break;
    case TableArray::kb_units:
      console.write_console(messages::memory_full());
      return analysis;
    case TableArray::sector_units:
    case TableArray::descriptions:
    case TableArray::bytes:
    case TableArray::identities:
      console.write_console(messages::memory_full_later());
      return analysis;
  }
  table.paths = std::move(path_words);
  analysis.source_directories = source_directories_of(table.paths);

  if (settings.announce) {
    console.write_console(messages::analyzing());
  }
  std::vector<std::size_t> found_rows;
  for (std::size_t row = 0; row < table.rows(); ++row) {
    const std::optional<FileStatus> file = find_file(files, table.paths[row]);
    if (!file) {
      set_file_missing(table, row);
      if (const std::optional<UnusedReason> reason =
              unused_reason(files, table.paths[row], false)) {
        analysis.unused_words.push_back({table.paths[row], *reason});
        console.write_console(warning_text(analysis.unused_words.back()));
      }
      continue;
    }
    set_file_size(table, row, file->size, FileIdentity{file->device, file->inode},
                  file->modified_ns);
    found_rows.push_back(row);
  }
  drop_repeated_namings(table, found_rows);
  // The entries of the files found, each list read once.
  read_descriptions(
      files, table.paths, found_rows,
      [&](std::size_t row, std::string entry) { set_description(table, row, std::move(entry)); },
      analysis.lists_read);
  if (settings.advise) {
    advise_format(console, table);
  }
  analysis.table = std::move(table);
  return analysis;
}

}  // namespace velm
