#include "drives/mounted_drive.h"

#include "descriptions/description_append.h"
#include "drives/drive_mapping.h"

namespace velm {

namespace {

std::string in_directory(std::string directory, std::string_view name) {
  if (directory.empty() || directory.back() != '/') {
    directory += '/';
  }
  directory += name;
  return directory;
}

}  // namespace

MountedDrive::MountedDrive(Platform& platform, char letter)
    : platform_(platform), letter_(letter) {}

DiskArrival MountedDrive::arrival(std::int64_t) { return DiskArrival::inserted_by_user; }

std::string MountedDrive::disk_name(std::int64_t) { return {}; }

Result<DiskRoom> MountedDrive::load_disk(std::int64_t) { return query_room(); }

Status MountedDrive::append_entry(std::string_view entry) {
  Result<std::string> directory = root();
  if (!directory) {
    return fail(directory.error());
  }
  Result<ListAppend> appended = append_description(platform_, *directory, entry);
  return appended ? Status() : fail(appended.error());
}

Status MountedDrive::copy_in(const std::string& source, const std::string& name) {
  Result<std::string> directory = root();
  if (!directory) {
    return fail(directory.error());
  }
  return platform_.copy_file(source, in_directory(std::move(*directory), name));
}

Result<DiskRoom> MountedDrive::query_room() {
  Result<std::string> directory = root();
  if (!directory) {
    return fail(directory.error());
  }
  Result<Allocation> allocation = platform_.query_allocation(*directory);
  if (!allocation) {
    return fail(allocation.error());
  }
  return DiskRoom{allocation->bytes_per_cluster, allocation->available_clusters};
}

Status MountedDrive::finish_disk() { return {}; }

std::string MountedDrive::mapping() { return drive_mapping(platform_, letter_); }

Result<std::string> MountedDrive::root() { return resolve_mapping(platform_, mapping()); }

}  // namespace velm
