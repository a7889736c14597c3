// The analysis of a run with -r: the walk's tree made into the file table,
// and the tree as the packing rule sees it.
#include <algorithm>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "drives/disk_names.h"
#include "report/messages.h"
#include "sources/analysis.h"
#include "sources/tree_walk.h"

namespace velm {

namespace {

// The rows of the tree in the walk's order: in each folder, the folder
// itself when it holds nothing (an empty folder copied as such), then its
// files.
std::vector<TreeRow> rows_of(const SourceTree& tree) {
  std::vector<TreeRow> rows;
  rows.reserve(tree.files.size());
  for (std::uint32_t folder = 0; folder < tree.folders.size(); ++folder) {
    const WalkedFolder& walked = tree.folders[folder];
    if (walked.name.length != 0 && !walked.holds_anything) {
      rows.push_back({.index = folder, .folder = true});
    }
    for (std::uint32_t file = walked.first_file; file < walked.first_file + walked.file_count;
         ++file) {
      rows.push_back({.index = file, .folder = false});
    }
  }
  return rows;
}

// The tree as the packing rule sees it, and per folder of the walk its folder there.
void lay_out(TreeLayout& layout) {
  const SourceTree& tree = layout.tree;
  layout.packed_folders.assign(tree.folders.size(), root_folder);
  for (std::uint32_t folder = 1; folder < tree.folders.size(); ++folder) {
    const WalkedFolder& walked = tree.folders[folder];
    const std::uint32_t parent = layout.packed_folders[walked.parent];
    if (walked.name.length == 0) {
      layout.packed_folders[folder] = parent;  // its contents go into its parent's place
      continue;
    }
    layout.packed_folders[folder] = static_cast<std::uint32_t>(layout.packing.folders.size());
    layout.packing.folders.push_back(
        {.parent = parent,
         .name_entries = disk_entries_for_name(tree.name_text(walked.name)),
         .has_description = walked.description.length != 0});
  }
  layout.packing.row_folder.reserve(layout.rows.size());
  layout.packing.row_name_entries.reserve(layout.rows.size());
  for (const TreeRow& row : layout.rows) {
    if (row.folder) {
      layout.packing.row_folder.push_back(layout.packed_folders[row.index]);
      layout.packing.row_name_entries.push_back(0);
    } else {
      layout.packing.row_folder.push_back(layout.packed_folders[tree.files[row.index].folder]);
      layout.packing.row_name_entries.push_back(
          disk_entries_for_name(tree.file_disk_name(row.index)));
    }
  }
}

// Drops the rows of a file the tree reaches again at the same path on the
// disk (a tree named twice): it is copied, logged and described once. The
// same file at another path (a hard link, a link) keeps each.
void drop_repeated_files(FileTable& table, const TreeLayout& layout) {
  std::unordered_map<std::uint64_t, std::uint32_t> namings;  // inode -> rows naming it
  for (std::size_t row = 0; row < table.rows(); ++row) {
    if (table.is_waiting(row) && !layout.rows[row].folder) {
      ++namings[table.identities[row].inode];
    }
  }
  std::vector<std::tuple<FileIdentity, std::string, std::size_t>> repeated;
  for (std::size_t row = 0; row < table.rows(); ++row) {
    const TreeRow& at = layout.rows[row];
    if (table.is_waiting(row) && !at.folder && namings[table.identities[row].inode] > 1) {
      repeated.emplace_back(table.identities[row], layout.tree.file_disk_path(at.index), row);
    }
  }
  std::sort(repeated.begin(), repeated.end(), [](const auto& a, const auto& b) {
    const auto& [ia, pa, ra] = a;
    const auto& [ib, pb, rb] = b;
    return std::tie(ia.device, ia.inode, pa, ra) < std::tie(ib.device, ib.inode, pb, rb);
  });
  for (std::size_t i = 1; i < repeated.size(); ++i) {
    const auto& [identity, path, row] = repeated[i];
    const auto& [earlier_identity, earlier_path, earlier_row] = repeated[i - 1];
    if (identity == earlier_identity && path == earlier_path) {
      set_file_missing(table, row);
    }
  }
}

}  // namespace

Analysis analyse_tree(Files& files, Console& console, std::vector<std::string> path_words,
                      const AnalysisSettings& settings) {
  Analysis analysis;
  if (settings.announce) {
    console.write_console(messages::analyzing());
  }
  for (const std::string& word : path_words) {
    if (const std::optional<UnusedReason> reason = unused_reason(files, word, true)) {
      analysis.unused_words.push_back({word, *reason});
      console.write_console(warning_text(analysis.unused_words.back()));
    }
  }
  TreeLayout layout;
  layout.tree = walk_source_tree(files, std::move(path_words));
  if (layout.tree.out_of_memory) {
    console.write_console(messages::memory_full());
    return analysis;
  }
  for (const TreeWarning& warning : layout.tree.warnings) {
    console.write_console(warning_text(warning));
  }
  for (UnusedWord& empty : words_holding_nothing(layout.tree)) {
    console.write_console(warning_text(empty));
    analysis.unused_words.push_back(std::move(empty));
  }
  analysis.tree_read_failed = layout.tree.read_failed();
  layout.rows = rows_of(layout.tree);

  FileTable table;
  switch (create_file_table(table, layout.rows.size(), settings.failing)) {
    case TableArray::none:
      break;
    case TableArray::kb_units:
      console.write_console(messages::memory_full());
      return analysis;
    default:
      console.write_console(messages::memory_full_later());
      return analysis;
  }
  const SourceTree& tree = layout.tree;
  for (std::size_t row = 0; row < layout.rows.size(); ++row) {
    const TreeRow& at = layout.rows[row];
    if (at.folder) {
      set_file_size(table, row, 0, {}, tree.folders[at.index].modified * 1'000'000'000);
      continue;
    }
    const WalkedFile& file = tree.files[at.index];
    set_file_size(table, row, file.size, FileIdentity{file.device, file.inode}, file.modified_ns);
    if (file.description.length != 0) {
      set_description(table, row, std::string(tree.description_text(file.description)));
    }
  }
  drop_repeated_files(table, layout);
  for (std::uint32_t folder = 0; folder < tree.folders.size(); ++folder) {
    analysis.source_directories.push_back(tree.folder_source_path(folder));
  }
  analysis.lists_read = tree.lists_read;
  lay_out(layout);
  if (settings.advise) {
    advise_format(console, table);
  }
  analysis.table = std::move(table);
  analysis.tree = std::move(layout);
  return analysis;
}

}  // namespace velm
