#include "drives/mounted_drive.h"

#include <cerrno>

#include <algorithm>
#include <optional>

#include "descriptions/list_file.h"
#include "drives/drive_mapping.h"
#include "fat/folder_room.h"
#include "names/letter_case.h"
#include "names/paths.h"

namespace velm {

namespace {

// Which file the status names; {} for none.
FileIdentity identity_of(const FileStatus& status) {
  return status.kind == FileKind::absent ? FileIdentity{}
                                         : FileIdentity{status.device, status.inode};
}

}  // namespace

MountedDrive::MountedDrive(Environment& environment, Files& files, char letter)
    : environment_(environment), files_(files), letter_(letter) {}

DiskArrival MountedDrive::arrival(std::int64_t) { return {}; }

Result<Room> MountedDrive::load_disk(std::int64_t) {
  const std::string mapped = mapping();
  const FileStatus status = files_.stat_path(mapped);
  return load_resolved(status, resolve_mapping(files_, mapped, status));
}

Result<Room> MountedDrive::load_resolved(const FileStatus& mapped, Result<std::string> directory) {
  directory_.reset();
  if (!directory) {
    return fail(directory.error());
  }
  Result<Room> room = room_of(*directory);
  if (room) {
    facts_ = DiskFacts{.was_blank = files_.list_directory(*directory).empty()};
    last_append_.reset();
    made_folders_.clear();
    if (mapped.kind == FileKind::directory) {
      directory_ = std::move(*directory);
      directory_device_ = mapped.device;
    }
  }
  return room;
}

DiskFacts MountedDrive::facts() { return facts_; }

Status MountedDrive::append_entry(const DiskPath& folder, std::string_view entry) {
  Result<std::string> directory = where(DiskPath{folder.folders, {}});
  if (!directory) {
    return fail(directory.error());
  }
  Result<ListAppend> appended = append_description(files_, *directory, entry);
  if (!appended) {
    return fail(appended.error());
  }
  last_append_ = std::move(*appended);
  return {};
}

Status MountedDrive::take_back_entry() {
  if (!last_append_) {
    return fail(ENOENT);
  }
  const Status taken = take_back_description(files_, *last_append_);
  last_append_.reset();
  return taken;
}

Status MountedDrive::copy_in(const SourceFile& source, const DiskPath& path) {
  Result<std::string> target_path = where(path);
  if (!target_path) {
    return fail(target_path.error());
  }
  const std::string& target = *target_path;
  // The drive's directory may be the source's own: the file is there
  // already. Only a source on the drive's file system can be.
  FileIdentity from = source.identity;
  if (from.device == 0) {
    from = identity_of(files_.stat_path(source.path));
  }
  if ((!directory_ || from.device == directory_device_) &&
      from == identity_of(files_.stat_path(target)) && from != FileIdentity{}) {
    return {};
  }
  // Pieces go onto images only, whose format is known.
  if (source.piece_bytes) {
    return fail(EINVAL);
  }
  return files_.copy_file(source.path, target, source.measured(), *progress_);
}

void MountedDrive::report_copies_to(CopyProgress& progress) { progress_ = &progress; }

Status MountedDrive::may_replace(const DiskPath& path) {
  Result<std::string> target = where(path);
  if (!target || path.name.empty()) {
    return {};  // the copy says why the drive cannot take it
  }
  return files_.forbids_replacing(*target) ? Status(fail(EACCES)) : Status();
}

Result<std::size_t> MountedDrive::make_folders(const DiskPath& path) {
  Result<std::string> directory = root();
  if (!directory) {
    return fail(directory.error());
  }
  std::optional<std::size_t> first_made;
  std::string folder = *directory;
  for (std::size_t i = 0; i < path.folders.size(); ++i) {
    folder = join_path(folder, path.folders[i].name);
    const FileKind kind = files_.stat_path(folder).kind;
    if (kind == FileKind::directory) {
      continue;
    }
    if (kind != FileKind::absent) {
      return fail(ENOTDIR);
    }
    if (const Status made = files_.make_directory(folder); !made) {
      return fail(made.error());
    }
    made_folders_.emplace_back(folder, path.folders[i].modified);
    first_made = first_made.value_or(i);
  }
  return first_made.value_or(path.folders.size());
}

// A mounted disk that is full is a full floppy: every refusal is the disk's own.
Status MountedDrive::disk_usable() { return {}; }

Result<Room> MountedDrive::query_room() {
  Result<std::string> directory = root();
  if (!directory) {
    return fail(directory.error());
  }
  return room_of(*directory);
}

Result<Room> MountedDrive::room_of(const std::string& directory) {
  Result<Allocation> allocation = files_.query_allocation(directory);
  if (!allocation) {
    return fail(allocation.error());
  }
  return disk_room(allocation->bytes_per_cluster, allocation->available_clusters);
}

// The FAT file systems of floppies ignore letter case, and so do the copies
// the user makes of them elsewhere.
PathKeys MountedDrive::path_keys(const DiskPath& path) {
  PathKeys keys;
  std::string prefix;
  for (const DiskFolder& folder : path.folders) {
    prefix += ascii_lower_case(folder.name);
    prefix += '/';
    keys.folders.push_back(prefix);
  }
  if (!path.name.empty()) {
    keys.name = prefix + ascii_lower_case(path.name);
  }
  return keys;
}

// The room of a folder as the mount shows it: its size as stat gives it, in
// entries of 32 bytes, less those its names take. What the mount does not
// show (where the free entries lie, a root that cannot grow) the refusals of
// the copies cover.
FolderRoom MountedDrive::folder_room(const DiskPath& folder) {
  constexpr std::int64_t entry_bytes = 32;
  constexpr std::int64_t unbounded = std::int64_t{1} << 40;
  const Result<std::string> directory = where(DiskPath{folder.folders, {}});
  if (!directory) {
    return FolderRoom{};
  }
  const FileStatus status = files_.stat_path(*directory);
  if (status.kind != FileKind::directory) {
    return FolderRoom{};
  }
  const Result<Allocation> allocation = files_.query_allocation(*directory);
  const std::int64_t cluster_bytes =
      allocation ? static_cast<std::int64_t>(allocation->bytes_per_cluster) : entry_bytes;
  FolderRoom room{.exists = true,
                  .has_list = find_description_list(files_, *directory).has_value(),
                  .entries_per_cluster = std::max<std::int64_t>(cluster_bytes / entry_bytes, 1)};
  if (folder.folders.empty()) {
    room.longest_free_run = unbounded;
    room.free_at_end = unbounded;
    return room;
  }
  std::int64_t used = 2;  // '.' and '..'
  for (const DirectoryEntry& entry : files_.list_directory(*directory)) {
    used += fat::entries_for_name(entry.name);
  }
  const std::int64_t free =
      std::max<std::int64_t>(static_cast<std::int64_t>(status.size) / entry_bytes - used, 0);
  room.longest_free_run = free;
  room.free_at_end = free;
  return room;
}

Status MountedDrive::finish_disk() {
  // The deepest first: a time set on a folder moves no other folder's.
  for (auto made = made_folders_.rbegin(); made != made_folders_.rend(); ++made) {
    (void)files_.set_modified_time(made->first, made->second);
  }
  made_folders_.clear();
  return {};
}

Status MountedDrive::discard_disk() { return {}; }

std::string MountedDrive::mapping() { return drive_mapping(environment_, letter_); }

Result<std::string> MountedDrive::where(const DiskPath& path) {
  Result<std::string> place = root();
  if (!place) {
    return place;
  }
  for (const DiskFolder& folder : path.folders) {
    *place = join_path(*place, folder.name);
  }
  if (!path.name.empty()) {
    *place = join_path(*place, path.name);
  }
  return place;
}

Result<std::string> MountedDrive::root() {
  if (directory_) {
    return *directory_;
  }
  return resolve_mapping(files_, mapping());
}

}  // namespace velm
