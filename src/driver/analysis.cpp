#include "driver/analysis.h"

#include <array>

#include "descriptions/description_lookup.h"
#include "driver/messages.h"
#include "driver/source_files.h"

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

}  // namespace

Analysis analyse_files(Files& files, Console& console, std::vector<std::string> path_words,
                       const FileStatus& log, TableArray failing) {
  Analysis analysis;
  FileTable table;
  switch (create_file_table(table, path_words.size(), failing)) {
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

  console.write_console(messages::analyzing());
  std::array<bool, formats.size() + 1> present{};
  std::vector<std::size_t> found_rows;
  for (std::size_t row = 0; row < table.rows(); ++row) {
    const std::optional<FileStatus> file = find_file(files, table.paths[row]);
    if (!file) {
      set_file_missing(table, row);
      continue;
    }
    analysis.log_is_read = analysis.log_is_read || same_file(*file, log);
    set_file_size(table, row, file->size, FileIdentity{file->device, file->inode},
                  file->modified_ns);
    present[classify(table.kb_units[row], table.sector_units[row])] = true;
    found_rows.push_back(row);
  }
  // The entries of the files found, each list read once.
  std::vector<FileStatus> lists;
  read_descriptions(
      files, table.paths, found_rows,
      [&](std::size_t row, std::string entry) { set_description(table, row, std::move(entry)); },
      lists);
  for (const FileStatus& list : lists) {
    analysis.log_is_read = analysis.log_is_read || same_file(list, log);
  }
  for (std::size_t format = 0; format < formats.size(); ++format) {
    if (present[format]) {
      console.write_console(messages::format_needed(formats[format]));
      break;
    }
  }
  analysis.table = std::move(table);
  return analysis;
}

}  // namespace velm
