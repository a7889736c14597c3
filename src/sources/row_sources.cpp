#include "sources/row_sources.h"

#include <algorithm>
#include <cstdio>

#include "names/full_name.h"
#include "names/paths.h"

namespace velm {

RowSources::RowSources(const FileTable& table, std::string working_directory)
    : table_(&table), working_directory_(std::move(working_directory)) {}

RowSources::RowSources(const SourceTree& tree, std::vector<TreeRow> rows,
                       std::vector<std::uint32_t> packed_folders)
    : tree_(&tree), rows_(std::move(rows)), packed_folders_(std::move(packed_folders)) {}

std::string piece_name(std::string_view name, const RowPiece& piece) {
  char number[16];
  std::snprintf(number, sizeof number, ".%0*u", static_cast<int>(piece.digits), piece.number);
  return std::string(name) + number;
}

const RowPiece* RowSources::piece(std::size_t row) const {
  const auto found = std::lower_bound(
      pieces_.begin(), pieces_.end(), row,
      [](const RowPiece& piece, std::size_t wanted) { return piece.row < wanted; });
  return found != pieces_.end() && found->row == row ? &*found : nullptr;
}

std::string RowSources::source_path(std::size_t row) const {
  if (tree_ == nullptr) {
    return table_->paths[row];
  }
  const TreeRow& at = rows_[row];
  return at.folder ? tree_->folder_source_path(at.index) : tree_->file_source_path(at.index);
}

bool RowSources::is_folder(std::size_t row) const { return tree_ != nullptr && rows_[row].folder; }

void RowSources::add_folders(std::uint32_t folder, std::vector<DiskFolder>& folders) const {
  const std::size_t first = folders.size();
  for (std::uint32_t at = folder; at != disk_root && at != no_folder;
       at = tree_->folders[at].parent) {
    const WalkedFolder& walked = tree_->folders[at];
    if (walked.name.length != 0) {
      folders.push_back(DiskFolder{.name = std::string(tree_->name_text(walked.name)),
                                   .modified = walked.modified,
                                   .tree_folder = at});
    }
  }
  std::reverse(folders.begin() + static_cast<std::ptrdiff_t>(first), folders.end());
}

DiskPlace RowSources::disk_place(std::size_t row) const {
  if (tree_ == nullptr) {
    // The name on the disk is the last component of the full name, or of
    // the path word itself when no full name can be formed.
    const std::string& source = table_->paths[row];
    Result<std::string> full = full_name(working_directory_, source);
    if (!full) {
      return {fail(full.error()), in_root(std::string(file_name_of(source)))};
    }
    DiskPlace place{{}, in_root(std::string(file_name_of(*full)))};
    if (const RowPiece* cut = piece(row)) {
      place.path.name = piece_name(place.path.name, *cut);
    }
    return place;
  }
  const TreeRow& at = rows_[row];
  DiskPlace place;
  if (at.folder) {
    add_folders(at.index, place.path.folders);
    return place;
  }
  const WalkedFile& file = tree_->files[at.index];
  add_folders(file.folder, place.path.folders);
  place.path.name = std::string(tree_->file_disk_name(at.index));
  if (const RowPiece* cut = piece(row)) {
    place.path.name = piece_name(place.path.name, *cut);
  }
  return place;
}

std::string RowSources::log_name(const DiskPath& path) {
  std::string name;
  for (const DiskFolder& folder : path.folders) {
    name += folder.name;
    name += '/';
  }
  return name + path.name;
}

std::string_view RowSources::folder_line(const DiskFolder& folder) const {
  return tree_ == nullptr ? std::string_view()
                          : tree_->description_text(tree_->folders[folder.tree_folder].description);
}

std::string RowSources::folder_source_path(const DiskFolder& folder) const {
  return tree_ == nullptr ? folder.name : tree_->folder_source_path(folder.tree_folder);
}

std::vector<DiskPath> RowSources::named_folders() const {
  std::vector<DiskPath> paths;
  if (tree_ == nullptr) {
    return paths;
  }
  for (std::uint32_t folder = 0; folder < tree_->folders.size(); ++folder) {
    if (tree_->folders[folder].name.length != 0) {
      DiskPath path;
      add_folders(folder, path.folders);
      paths.push_back(std::move(path));
    }
  }
  return paths;
}

std::uint32_t RowSources::packed_folder(const DiskFolder& folder) const {
  return tree_ == nullptr ? 0 : packed_folders_[folder.tree_folder];
}

}  // namespace velm
