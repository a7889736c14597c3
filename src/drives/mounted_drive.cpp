#include "drives/mounted_drive.h"

#include <cerrno>

#include "drives/drive_mapping.h"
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
    if (mapped.kind == FileKind::directory) {
      directory_ = std::move(*directory);
      directory_device_ = mapped.device;
    }
  }
  return room;
}

DiskFacts MountedDrive::facts() { return facts_; }

Status MountedDrive::append_entry(std::string_view entry) {
  Result<std::string> directory = root();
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

Status MountedDrive::copy_in(const SourceFile& source, const std::string& name) {
  Result<std::string> directory = root();
  if (!directory) {
    return fail(directory.error());
  }
  const std::string target = join_path(*directory, name);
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
  return files_.copy_file(source.path, target, source.measured(), *progress_);
}

void MountedDrive::report_copies_to(CopyProgress& progress) { progress_ = &progress; }

Status MountedDrive::may_replace(const std::string& name) {
  Result<std::string> directory = root();
  if (!directory) {
    return {};  // the copy says why the drive cannot take it
  }
  return files_.forbids_replacing(join_path(*directory, name)) ? Status(fail(EACCES)) : Status();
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
std::string MountedDrive::name_key(std::string_view name) { return ascii_lower_case(name); }

Status MountedDrive::finish_disk() { return {}; }

Status MountedDrive::discard_disk() { return {}; }

std::string MountedDrive::mapping() { return drive_mapping(environment_, letter_); }

Result<std::string> MountedDrive::root() {
  if (directory_) {
    return *directory_;
  }
  return resolve_mapping(files_, mapping());
}

}  // namespace velm
