#include "drives/mounted_disk.h"

#include <algorithm>
#include <cerrno>

#include "costs/folder_costs.h"
#include "descriptions/list_file.h"
#include "fat/folder_room.h"
#include "names/letter_case.h"
#include "names/paths.h"

namespace velm {

namespace {

constexpr std::int64_t entry_bytes = costs::directory_entry_bytes;
constexpr std::int64_t unbounded = std::int64_t{1} << 40;

// Which file the status names; {} for none.
FileIdentity identity_of(const FileStatus& status) {
  return status.kind == FileKind::absent ? FileIdentity{}
                                         : FileIdentity{status.device, status.inode};
}

// A mounted disk that is full is a full floppy: every refusal is the disk's own.
DiskOutcome outcome_of(int error) {
  if (error == ENOSPC || error == EDQUOT) {
    return {.kind = DiskOutcome::no_room, .error = error};
  }
  if (error == EROFS) {
    return {.kind = DiskOutcome::write_protected, .error = error};
  }
  if (error == ESTALE) {
    return {.kind = DiskOutcome::source_changed, .error = error};
  }
  return {.kind = DiskOutcome::failed, .error = error};
}

Found::Kind kind_of(FileKind kind) {
  switch (kind) {
    case FileKind::absent:
      return Found::nothing;
    case FileKind::directory:
      return Found::folder;
    default:
      return Found::file;
  }
}

}  // namespace

MountedDisk::MountedDisk(DiskFacts facts, Files& files, Root root, const FolderChart& chart,
                         CopyProgress& progress)
    : Disk(facts),
      files_(files),
      root_(std::move(root)),
      chart_(chart),
      progress_(progress),
      folders_(chart.size()) {
  ids_.emplace(std::string(), 0);
}

std::string MountedDisk::relative(std::uint32_t folder) const {
  std::string path;
  for (const std::uint32_t at : chart_chain(chart_, folder)) {
    path = path.empty() ? chart_[at].name : join_path(path, chart_[at].name);
  }
  return path;
}

std::uint32_t MountedDisk::folder_id(const std::string& relative_path) {
  return ids_.emplace(ascii_lower_case(relative_path), static_cast<std::uint32_t>(ids_.size()))
      .first->second;
}

Result<Room> MountedDisk::room() {
  Result<std::string> directory = root_();
  if (!directory) {
    return fail(directory.error());
  }
  Result<Allocation> allocation = files_.query_allocation(*directory);
  if (!allocation) {
    return fail(allocation.error());
  }
  return disk_room(allocation->bytes_per_cluster, allocation->available_clusters);
}

MountedDisk::Folder* MountedDisk::known_folder(std::uint32_t folder) {
  if (folders_[folder]) {
    return &*folders_[folder];
  }
  const Result<std::string> root = root_();
  if (!root) {
    return nullptr;
  }
  const std::string path = relative(folder);
  const std::string directory = path.empty() ? *root : join_path(*root, path);
  if (files_.stat_path(directory).kind != FileKind::directory) {
    return nullptr;
  }
  Folder known{.id = folder_id(path)};
  for (const DirectoryEntry& entry : files_.list_directory(directory)) {
    known.entries += fat::entries_for_name(entry.name);
    known.has_list = known.has_list || is_description_list(entry.name);
  }
  folders_[folder] = known;
  return &*folders_[folder];
}

// The room of a folder as the mount shows it: its size as stat gives it, in
// entries of 32 bytes, less those its names take. What the mount does not
// show (where the free entries lie, a root that cannot grow) the refusals of
// the copies cover.
FolderRoom MountedDisk::folder_room(std::uint32_t folder) {
  const Folder* known = known_folder(folder);
  const Result<std::string> root = root_();
  if (known == nullptr || !root) {
    return FolderRoom{};
  }
  const std::string path = relative(folder);
  const std::string directory = path.empty() ? *root : join_path(*root, path);
  const FileStatus status = files_.stat_path(directory);
  if (status.kind != FileKind::directory) {
    return FolderRoom{};
  }
  const Result<Allocation> allocation = files_.query_allocation(directory);
  const std::int64_t cluster_bytes =
      allocation ? static_cast<std::int64_t>(allocation->bytes_per_cluster) : entry_bytes;
  const auto list = lists_.find(known->id);
  FolderRoom room{.exists = true,
                  .has_list = list != lists_.end() ? list->second.exists() : known->has_list,
                  .entries_per_cluster = std::max<std::int64_t>(cluster_bytes / entry_bytes, 1)};
  if (folder == root_folder) {
    room.longest_free_run = unbounded;
    room.free_at_end = unbounded;
    return room;
  }
  const std::int64_t free = std::max<std::int64_t>(
      static_cast<std::int64_t>(status.size) / entry_bytes - known->entries, 0);
  room.longest_free_run = free;
  room.free_at_end = free;
  room.may_grow_by = costs::growth_left(
      std::max<std::int64_t>(static_cast<std::int64_t>(status.size) / entry_bytes, known->entries));
  return room;
}

Place MountedDisk::place(std::uint32_t folder, std::string_view name) {
  Place place{.folder = folder, .name = std::string(name), .chain = {}, .target = {}, .ticket = 0};
  const Result<std::string> root = root_();
  std::string path;
  std::string at = root ? *root : std::string();
  for (const std::uint32_t below : chart_chain(chart_, folder)) {
    const std::uint32_t holder = folder_id(path);
    path = path.empty() ? chart_[below].name : join_path(path, chart_[below].name);
    at = join_path(at, chart_[below].name);
    Found found{.kind = root ? kind_of(files_.stat_path(at).kind) : Found::nothing,
                .key = {holder, folder_id(path)}};
    if (found.kind == Found::folder) {
      found.id = folder_id(path);
    }
    place.chain.push_back(std::move(found));
  }
  if (name.empty()) {
    place.target =
        place.chain.empty() ? Found{.kind = Found::folder, .key = {}, .id = 0} : place.chain.back();
    return place;
  }
  const std::string target = join_path(at, name);
  place.target.key = {folder_id(path), folder_id(join_path(path, name))};
  if (root) {
    place.target.kind = kind_of(files_.stat_path(target).kind);
    place.target.protected_file =
        place.target.kind == Found::file && files_.forbids_replacing(target);
  }
  return place;
}

DiskOutcome MountedDisk::make_folders(Place& place, std::vector<std::uint32_t>& made) {
  Result<std::string> root = root_();
  if (!root) {
    return {.kind = DiskOutcome::failed, .error = root.error()};
  }
  std::string directory = *root;
  std::string path;
  const std::vector<std::uint32_t> chain = chart_chain(chart_, place.folder);
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const ChartFolder& folder = chart_[chain[i]];
    const std::uint32_t holder = folder_id(path);
    directory = join_path(directory, folder.name);
    path = path.empty() ? folder.name : join_path(path, folder.name);
    const FileKind kind = files_.stat_path(directory).kind;
    if (kind == FileKind::directory) {
      continue;
    }
    if (kind != FileKind::absent) {
      return {.kind = DiskOutcome::failed, .error = ENOTDIR};
    }
    // Looked at before the change, which then counts.
    Folder* parent = known_folder(folder.parent);
    if (const Status done = files_.make_directory(directory); !done) {
      return outcome_of(done.error());
    }
    made_folders_.emplace_back(directory, folder.modified);
    made.push_back(chain[i]);
    if (parent != nullptr) {
      parent->entries += fat::entries_for_name(folder.name);
    }
    folders_[chain[i]] = Folder{.id = folder_id(path), .has_list = false};
    place.chain[i] = {
        .kind = Found::folder, .key = {holder, folder_id(path)}, .id = folder_id(path)};
  }
  if (place.name.empty() && !place.chain.empty()) {
    place.target = place.chain.back();
  }
  return {};
}

FolderList& MountedDisk::list_of(std::uint32_t id, const std::string& directory) {
  if (const auto known = lists_.find(id); known != lists_.end()) {
    return known->second;
  }
  return lists_.emplace(id, FolderList(files_, directory)).first->second;
}

DiskOutcome MountedDisk::put_line(std::uint32_t folder, std::string_view entry) {
  Result<std::string> root = root_();
  if (!root) {
    return {.kind = DiskOutcome::failed, .error = root.error()};
  }
  const std::string path = relative(folder);
  FolderList& list = list_of(folder_id(path), path.empty() ? *root : join_path(*root, path));
  const bool existed = list.exists();
  Folder* known = known_folder(folder);
  Result<ListAppend> put = list.put(files_, entry);
  if (!put) {
    return outcome_of(put.error());
  }
  if (!existed && list.exists() && known != nullptr) {
    ++known->entries;
  }
  last_line_.emplace(folder, std::move(*put));
  return {};
}

DiskOutcome MountedDisk::take_back_line() {
  if (!last_line_) {
    return {.kind = DiskOutcome::failed, .error = ENOENT};
  }
  auto [folder, append] = std::move(*last_line_);
  last_line_.reset();
  const auto list = lists_.find(folder_id(relative(folder)));
  if (list == lists_.end()) {
    return {.kind = DiskOutcome::failed, .error = ENOENT};
  }
  if (const Status taken = list->second.take_back(files_, append); !taken) {
    return outcome_of(taken.error());
  }
  if (append.appended.created) {
    if (Folder* known = known_folder(folder)) {
      --known->entries;
    }
  }
  return {};
}

DiskOutcome MountedDisk::copy_in(Place& place, const SourceFile& source,
                                 const std::function<void()>& landed) {
  Result<std::string> root = root_();
  if (!root) {
    return {.kind = DiskOutcome::failed, .error = root.error()};
  }
  const std::string path = relative(place.folder);
  const std::string target = join_path(path.empty() ? *root : join_path(*root, path), place.name);
  // The drive's directory may be the source's own: the file is there
  // already. Only a source on the drive's file system can be, and only where
  // the disk holds a file of its name.
  if (place.target.kind == Found::file) {
    FileIdentity from = source.identity;
    if (from.device == 0) {
      from = identity_of(files_.stat_path(source.path));
    }
    const FileStatus root_status = files_.stat_path(*root);
    if (from.device == root_status.device && from == identity_of(files_.stat_path(target)) &&
        from != FileIdentity{}) {
      landed();
      return {};
    }
  }
  // Pieces go onto images only, whose format is known.
  if (source.piece_bytes) {
    return {.kind = DiskOutcome::failed, .error = EINVAL};
  }
  Folder* known = known_folder(place.folder);
  if (const Status copied = files_.copy_file(source.path, target, source.measured(), progress_);
      !copied) {
    return outcome_of(copied.error());
  }
  if (place.target.kind == Found::nothing && known != nullptr) {
    known->entries += fat::entries_for_name(place.name);
  }
  place.target.kind = Found::file;
  landed();
  return {};
}

Result<std::string> MountedDisk::directory_of(std::uint32_t folder) const {
  Result<std::string> root = root_();
  if (!root) {
    return root;
  }
  const std::string path = relative(folder);
  return path.empty() ? *root : join_path(*root, path);
}

Status MountedDisk::read_back(Place& place, const PieceReader& read) {
  const Result<std::string> directory = directory_of(place.folder);
  if (!directory) {
    return fail(directory.error());
  }
  return files_.read_from_disk(join_path(*directory, place.name), read);
}

DiskOutcome MountedDisk::take_off(Place& place) {
  const Result<std::string> directory = directory_of(place.folder);
  if (!directory) {
    return {.kind = DiskOutcome::failed, .error = directory.error()};
  }
  const std::string target = join_path(*directory, place.name);
  if (files_.stat_path(target).kind != FileKind::regular) {
    return {};
  }
  if (const Status removed = files_.remove_file(target); !removed) {
    return outcome_of(removed.error());
  }
  if (Folder* known = known_folder(place.folder)) {
    known->entries -= fat::entries_for_name(place.name);
  }
  place.target.kind = Found::nothing;
  return take_line_off(place.folder, place.name, false);
}

bool MountedDisk::holds_copy(Place& place, const SourceFile& source) {
  const Result<std::string> directory = directory_of(place.folder);
  if (!directory || source.piece_bytes) {
    return false;  // pieces go onto images only
  }
  // FAT keeps a time to two seconds.
  constexpr std::int64_t fat_time_step_ns = 2'000'000'000;
  const FileStatus status = files_.stat_path(join_path(*directory, place.name));
  return status.kind == FileKind::regular && status.size == source.bytes &&
         status.modified_ns > source.modified_ns - fat_time_step_ns &&
         status.modified_ns < source.modified_ns + fat_time_step_ns;
}

DiskOutcome MountedDisk::take_line_off(std::uint32_t folder, std::string_view name, bool pieces) {
  const Result<std::string> directory = directory_of(folder);
  if (pieces || !directory || files_.stat_path(*directory).kind != FileKind::directory) {
    return {};
  }
  FolderList& list = list_of(folder_id(relative(folder)), *directory);
  if (const Status taken = list.take_out(files_, name); !taken) {
    return outcome_of(taken.error());
  }
  last_line_.reset();
  return {};
}

Status MountedDisk::finish() {
  // The deepest first: a time set on a folder moves no other folder's.
  for (auto made = made_folders_.rbegin(); made != made_folders_.rend(); ++made) {
    (void)files_.set_modified_time(made->first, made->second);
  }
  made_folders_.clear();
  return {};
}

Status MountedDisk::discard() { return {}; }

}  // namespace velm
