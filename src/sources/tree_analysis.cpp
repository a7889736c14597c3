// The analysis of a run with -r: the walk's tree made into the file table,
// and the tree as the packing rule sees it.
#include <algorithm>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "sources/analysis.h"
#include "sources/same_paths.h"
#include "sources/tree_walk.h"
#include "sources/unused_words.h"

namespace velm {

namespace {

// Drops the rows of a file the tree reaches again at the same path on the
// disk (a tree named twice): it is copied, logged and described once. The
// same file at another path (a hard link, a link) keeps each.
void drop_repeated_files(Sources& sources) {
  FileTable& table = sources.table;
  const SourceTree& tree = sources.tree;
  std::unordered_map<std::uint64_t, std::uint32_t> namings;  // inode -> rows naming it
  for (std::size_t row = 0; row < table.rows(); ++row) {
    if (table.is_waiting(row) && !sources.rows[row].folder) {
      ++namings[table.identities[row].inode];
    }
  }
  std::vector<std::tuple<FileIdentity, std::string, std::size_t>> repeated;
  for (std::size_t row = 0; row < table.rows(); ++row) {
    const TreeRow& at = sources.rows[row];
    if (table.is_waiting(row) && !at.folder && namings[table.identities[row].inode] > 1) {
      repeated.emplace_back(table.identities[row], tree.file_disk_path(at.index), row);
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

Sources analyse_tree(Files& files, std::vector<std::string> path_words,
                     const AnalysisSettings& settings) {
  Sources sources;
  sources.recursive = true;
  settings.started();
  for (const std::string& word : path_words) {
    if (const std::optional<UnusedReason> reason = unused_reason(files, word, true)) {
      sources.warnings.push_back({SourceWarningKind::unused_word, word, 0, {}, *reason});
      ++sources.unused_words;
    }
  }
  sources.tree = walk_source_tree(files, std::move(path_words), settings.threads);
  SourceTree& tree = sources.tree;
  tree.shrink_to_fit();  // before the table is made beside it
  sources.warnings.insert(sources.warnings.end(), tree.warnings.begin(), tree.warnings.end());
  for (UnusedWord& empty : words_holding_nothing(tree)) {
    sources.warnings.push_back(
        {SourceWarningKind::unused_word, std::move(empty.word), 0, {}, empty.reason});
    ++sources.unused_words;
  }
  sources.read_failed = tree.read_failed();
  sources.rows = rows_of(tree);

  make_file_table(sources.table, sources.rows.size());
  FileTable& table = sources.table;
  for (std::size_t row = 0; row < sources.rows.size(); ++row) {
    const TreeRow& at = sources.rows[row];
    if (at.folder) {
      set_file_size(table, row, 0, {}, tree.folders[at.index].modified * 1'000'000'000);
      continue;
    }
    const WalkedFile& file = tree.files[at.index];
    set_file_size(table, row, file.size, FileIdentity{file.device, file.inode}, file.modified_ns);
    if (file.description.length != 0) {
      set_description(table, row, tree.description_text(file.description));
    }
  }
  leave_out_run_images(files, sources, settings);
  // The table holds the files' entries now.
  tree.drop_file_entries();
  drop_repeated_files(sources);
  for (std::uint32_t folder = 0; folder < tree.folders.size(); ++folder) {
    sources.source_directories.push_back(tree.folder_source_path(folder));
  }
  sources.lists_read = tree.lists_read;
  lay_out(sources);
  sources.same_paths = name_same_paths(sources);
  name_long_dos_paths(sources);
  return sources;
}

}  // namespace velm
