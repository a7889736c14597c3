#include "drives/mounted_drive.h"

#include "drives/drive_mapping.h"
#include "drives/mounted_disk.h"

namespace velm {

MountedDrive::MountedDrive(Environment& environment, Files& files, char letter)
    : environment_(environment), files_(files), letter_(letter) {}

DiskArrival MountedDrive::arrival(std::int64_t) { return {}; }

Result<std::unique_ptr<Disk>> MountedDrive::load(std::int64_t, const FolderChart& chart) {
  const std::string mapped = mapping();
  const FileStatus status = files_.stat_path(mapped);
  return load_resolved(status, resolve_mapping(files_, mapped, status), chart);
}

Result<std::unique_ptr<Disk>> MountedDrive::load_resolved(const FileStatus& mapped,
                                                          Result<std::string> directory,
                                                          const FolderChart& chart) {
  if (!directory) {
    return fail(directory.error());
  }
  const DiskFacts facts{.was_blank = files_.list_directory(*directory).empty()};
  // A directory is the one loaded; a device may be mounted elsewhere or
  // unmounted meanwhile, and is looked for again at each question.
  MountedDisk::Root root = [directory = *directory] { return Result<std::string>(directory); };
  if (mapped.kind != FileKind::directory) {
    root = [this] { return resolve_mapping(files_, mapping()); };
  }
  return std::unique_ptr<Disk>(
      std::make_unique<MountedDisk>(facts, files_, std::move(root), chart, *progress_));
}

void MountedDrive::report_copies_to(CopyProgress& progress) { progress_ = &progress; }

std::string MountedDrive::mapping() { return drive_mapping(environment_, letter_); }

}  // namespace velm
