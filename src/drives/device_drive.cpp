#include "drives/device_drive.h"

#include "drives/drive_mapping.h"

namespace velm {

DeviceDrive::DeviceDrive(Platform& platform, char letter, unsigned format_kb)
    : platform_(platform),
      mounted_(platform, platform, letter),
      raw_(platform, drive_mapping(platform, letter),
           ImageName::single(drive_mapping(platform, letter)), ImageMedium::device, format_kb) {}

DiskArrival DeviceDrive::arrival(std::int64_t number) { return mounted_.arrival(number); }

Result<std::unique_ptr<Disk>> DeviceDrive::load(std::int64_t number, const FolderChart& chart) {
  // The mapping is looked at once per disk, here: the mounted drive gets
  // what was found.
  const std::string device = mounted_.mapping();
  const FileStatus status = platform_.stat_path(device);
  if (status.kind != FileKind::block_device) {
    return mounted_.load_resolved(status, resolve_mapping(platform_, device, status), chart);
  }
  std::string mount_point = find_mount_point(platform_, status);
  if (mount_point.empty()) {
    return raw_.load(number, chart);
  }
  return mounted_.load_resolved(status, std::move(mount_point), chart);
}

// Both drives are told, as the way is chosen later and can change with every disk.
void DeviceDrive::report_copies_to(CopyProgress& progress) {
  mounted_.report_copies_to(progress);
  raw_.report_copies_to(progress);
}

std::string DeviceDrive::mapping() { return mounted_.mapping(); }

}  // namespace velm
