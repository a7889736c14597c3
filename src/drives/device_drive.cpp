/*
 * Passes the work for each disk to one of two drives it owns: one that fills a mounted file
 * system, one that writes the device itself. load_disk makes the choice and records it in
 * current_, and the calls that concern the loaded disk follow that pointer until the next load.
 * Arrival and mapping are answered by the mounted drive whichever way is in use.
 */
#include "drives/device_drive.h"

#include "drives/drive_mapping.h"

namespace velm {

DeviceDrive::DeviceDrive(Platform& platform, char letter, unsigned format_kb)
    : platform_(platform),
      mounted_(platform, platform, letter),
      raw_(platform, drive_mapping(platform, letter),
           ImageName::single(drive_mapping(platform, letter)), ImageMedium::device, format_kb),
      current_(&mounted_) {}

DiskArrival DeviceDrive::arrival(std::int64_t number) { return mounted_.arrival(number); }

Result<Room> DeviceDrive::load_disk(std::int64_t number) {
  // The mapping is looked at once per disk, here: the mounted drive gets
  // what was found.
  const std::string device = mounted_.mapping();
  const FileStatus status = platform_.stat_path(device);
  // A mapping that is no block device goes to the mounted drive. current_ is set before the load,
  // so it names the way tried even if the load fails.
  if (status.kind != FileKind::block_device) {
    current_ = &mounted_;
    return mounted_.load_resolved(status, resolve_mapping(platform_, device, status));
  }
  std::string mount_point = find_mount_point(platform_, status);
  // An empty mount point means that none was found for the device.
  if (mount_point.empty()) {
    current_ = &raw_;
    return raw_.load_disk(number);
  }
  current_ = &mounted_;
  return mounted_.load_resolved(status, std::move(mount_point));
}

DiskFacts DeviceDrive::facts() { return current_->facts(); }

Status DeviceDrive::append_entry(const DiskPath& folder, std::string_view entry) {
  return current_->append_entry(folder, entry);
}

Status DeviceDrive::take_back_entry() { return current_->take_back_entry(); }

Status DeviceDrive::may_replace(const DiskPath& path) { return current_->may_replace(path); }

Result<std::size_t> DeviceDrive::make_folders(const DiskPath& path) {
  return current_->make_folders(path);
}

Status DeviceDrive::disk_usable() { return current_->disk_usable(); }

Status DeviceDrive::copy_in(const SourceFile& source, const DiskPath& path) {
  return current_->copy_in(source, path);
}

// Both drives are told, as the way is chosen later and can change with every disk.
void DeviceDrive::report_copies_to(CopyProgress& progress) {
  mounted_.report_copies_to(progress);
  raw_.report_copies_to(progress);
}

Result<Room> DeviceDrive::query_room() { return current_->query_room(); }

FolderRoom DeviceDrive::folder_room(const DiskPath& folder) {
  return current_->folder_room(folder);
}

PathKeys DeviceDrive::path_keys(const DiskPath& path) { return current_->path_keys(path); }

Status DeviceDrive::finish_disk() { return current_->finish_disk(); }

Status DeviceDrive::discard_disk() { return current_->discard_disk(); }

std::string DeviceDrive::mapping() { return mounted_.mapping(); }

}  // namespace velm
