#include "sources/analysis.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "descriptions/description_lookup.h"
#include "drives/floppy_formats.h"
#include "names/full_name.h"
#include "names/paths.h"
#include "sources/run_images.h"
#include "sources/source_files.h"
#include "sources/unused_words.h"

namespace velm {

namespace {

using messages::FloppyFormat;

// A floppy class and the most a disk of the format just below it holds, in
// the units it is counted in: a file beyond it needs at least this class.
struct FormatLimit {
  FloppyFormat needed;
  unsigned below_kb;  // the format a file beyond the limit no longer fits
};

// The most demanding class first.
constexpr std::array<FormatLimit, 4> limits = {{{FloppyFormat::ed_35, 1440},
                                                {FloppyFormat::hd_35, 1200},
                                                {FloppyFormat::hd_525, 720},
                                                {FloppyFormat::dd_35, 360}}};

// Whether a file of these units is beyond what a blank floppy of the format holds.
bool beyond(unsigned kb, std::int64_t kb_units, std::int64_t sector_units) {
  const BlankFloppy floppy = blank_floppy(kb);
  const std::int64_t units =
      packing_unit(floppy.cluster_bytes) == small_unit ? sector_units : kb_units;
  return units > static_cast<std::int64_t>(floppy.clusters);
}

// Index into limits, or limits.size() when any floppy takes the file.
std::size_t classify(std::int64_t kb_units, std::int64_t sector_units) {
  for (std::size_t i = 0; i < limits.size(); ++i) {
    if (beyond(limits[i].below_kb, kb_units, sector_units)) {
      return i;
    }
  }
  return limits.size();
}

std::string_view name_in(std::string_view path) { return path.substr(directory_of(path).size()); }

// The rows of `rows` whose file another of them names too (the same device
// and inode), in order: an open hash table of the rows by their identity,
// so that where no file is named twice nothing is sorted.
std::vector<std::size_t> rows_of_repeated_files(const FileTable& table,
                                                const std::vector<std::size_t>& rows) {
  constexpr std::uint64_t spread = 0x9E3779B97F4A7C15u;
  constexpr std::uint32_t repeated_mark = 0x8000'0000u;  // the cell's file is named again
  std::size_t cells = 16;
  while (cells < rows.size() * 2) {
    cells *= 2;
  }
  const std::size_t mask = cells - 1;
  // Per cell: 0, or one plus the index into rows of the first row of its file.
  std::vector<std::uint32_t> cell(cells, 0);
  std::vector<std::size_t> repeated;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const FileIdentity& identity = table.identities[rows[i]];
    std::size_t at = ((identity.inode ^ (identity.device * spread)) * spread >> 20) & mask;
    for (;; at = (at + 1) & mask) {
      if (cell[at] == 0) {
        cell[at] = static_cast<std::uint32_t>(i + 1);
        break;
      }
      const std::size_t first = (cell[at] & ~repeated_mark) - 1;
      if (table.identities[rows[first]] == identity) {
        if ((cell[at] & repeated_mark) == 0) {
          cell[at] |= repeated_mark;
          repeated.push_back(rows[first]);
        }
        repeated.push_back(rows[i]);
        break;
      }
    }
  }
  std::sort(repeated.begin(), repeated.end());
  return repeated;
}

// Drops the rows that name the file of an earlier row under the same name
// (the same device and inode, the same name on the disk): it is copied,
// logged and described once. found_rows keeps the others, in order.
void drop_repeated_namings(Sources& sources, const std::vector<std::string>& words,
                           std::vector<std::size_t>& found_rows) {
  FileTable& table = sources.table;
  const auto key = [&](std::size_t row) {
    const FileIdentity& identity = table.identities[row];
    return std::make_tuple(identity.device, identity.inode, name_in(words[row]));
  };
  std::vector<std::size_t> by_file = rows_of_repeated_files(table, found_rows);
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

void make_file_table(FileTable& table, std::size_t rows) {
  const TableArray failed = create_file_table(table, rows);
  if (failed != TableArray::none) {
    throw MemoryFull(failed == TableArray::kb_units);
  }
}

void leave_out_run_images(Files& files, Sources& sources, const AnalysisSettings& settings) {
  if (!settings.image_mapping) {
    return;
  }
  const std::optional<RunImages> images =
      RunImages::of(files, settings.working_directory, *settings.image_mapping);
  if (!images) {
    return;
  }
  const SourceTree& tree = sources.tree;
  std::unordered_map<std::string, FileStatus> directories;  // of the files named directly
  for (std::size_t row = 0; row < sources.rows.size(); ++row) {
    if (sources.is_folder(row) || !sources.table.is_waiting(row)) {
      continue;
    }
    const WalkedFile& file = tree.files[sources.rows[row].index];
    FileStatus folder{.kind = FileKind::directory};
    if (file.folder == disk_root) {
      const std::string directory(directory_of(tree.name_text(file.source)));
      const auto known = directories.find(directory);
      folder =
          known != directories.end()
              ? known->second
              : directories.emplace(directory, files.stat_path(directory.empty() ? "." : directory))
                    .first->second;
    } else {
      folder.device = tree.folders[file.folder].device;
      folder.inode = tree.folders[file.folder].inode;
    }
    const auto full_path = [&] {
      return full_name(settings.working_directory, sources.source_path(row)).value_or("");
    };
    if (images->holds(folder, sources.disk_name(row), sources.table.identities[row], full_path)) {
      set_file_missing(sources.table, row);
      sources.warnings.push_back(
          {SourceWarningKind::run_image, sources.source_path(row), 0, {}, {}});
    }
  }
}

std::optional<FloppyFormat> format_needed(const FileTable& table,
                                          const std::vector<std::size_t>& left_out) {
  std::size_t most_demanding = limits.size();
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
  if (most_demanding == limits.size()) {
    return std::nullopt;
  }
  return limits[most_demanding].needed;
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

std::string analysis_text(const Sources& sources) {
  std::string text;
  for (const SourceWarning& warning : sources.warnings) {
    text += warning_text(warning);
  }
  return text;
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

Sources analyse_files(Files& files, std::vector<std::string> path_words,
                      const AnalysisSettings& settings) {
  Sources sources;
  make_file_table(sources.table, path_words.size());
  settings.started();
  sources.source_directories = source_directories_of(path_words);
  SourceTree& tree = sources.tree;
  tree.folders.emplace_back();  // the root of the disk, which holds every row
  tree.files.resize(path_words.size());
  std::vector<std::size_t> found_rows;
  // Measured a block at a time, each block at once.
  constexpr std::size_t block_rows = 8192;
  std::vector<std::optional<FileStatus>> block;
  for (std::size_t row = 0; row < path_words.size(); ++row) {
    if (row % block_rows == 0) {
      find_files(files, settings.threads,
                 std::span(path_words).subspan(row, std::min(block_rows, path_words.size() - row)),
                 block);
    }
    const std::string& word = path_words[row];
    tree.files[row].source = keep_text(tree.names, word);
    if (const Result<std::string> full = full_name(settings.working_directory, word); !full) {
      sources.unnamed.emplace_back(row, full.error());
    }
    const std::optional<FileStatus>& file = block[row % block_rows];
    if (!file) {
      set_file_missing(sources.table, row);
      if (const std::optional<UnusedReason> reason = unused_reason(files, word, false)) {
        sources.warnings.push_back({SourceWarningKind::unused_word, word, 0, {}, *reason});
        ++sources.unused_words;
      }
      continue;
    }
    WalkedFile& walked = tree.files[row];
    walked.size = file->size;
    walked.modified_ns = file->modified_ns;
    walked.device = file->device;
    walked.inode = file->inode;
    walked.readable = file->readable;
    set_file_size(sources.table, row, file->size, FileIdentity{file->device, file->inode},
                  file->modified_ns);
    found_rows.push_back(row);
  }
  tree.folders[disk_root].file_count = static_cast<std::uint32_t>(tree.files.size());
  tree.folders[disk_root].holds_anything = !tree.files.empty();
  sources.rows.resize(path_words.size());
  for (std::size_t row = 0; row < sources.rows.size(); ++row) {
    sources.rows[row] = {.index = static_cast<std::uint32_t>(row), .folder = false};
  }
  leave_out_run_images(files, sources, settings);
  std::erase_if(found_rows, [&](std::size_t row) { return !sources.table.is_waiting(row); });
  drop_repeated_namings(sources, path_words, found_rows);
  // The entries of the files found, each list read once.
  read_descriptions(
      files, path_words, found_rows,
      [&](std::size_t row, std::string entry) {
        set_description(sources.table, row, std::move(entry));
      },
      sources.lists_read, settings.listed);
  lay_out(sources);
  return sources;
}

}  // namespace velm
