#include "drives/planned_drive.h"

#include <algorithm>
#include <optional>

#include <cerrno>

#include "drives/disk_label.h"
#include "fat/blank_image.h"
#include "fat/geometry.h"

namespace velm {

namespace {

// Planned disks carry no real time, nor a real serial.
constexpr fat::LocalTime plan_time{};
constexpr std::uint32_t plan_serial = 0;

}  // namespace

PlannedDrive::PlannedDrive(unsigned format_kb, const std::optional<ImageName>& label)
    : format_kb_(format_kb) {
  const fat::Geometry& blank = *fat::floppy_format(format_kb);
  // A label takes a root entry, whatever number fills it.
  const Result<fat::VolumeLabel> first = label ? label_of_disk(*label, 1) : fail(ENOENT);
  bytes_ = first ? fat::blank_image(blank, plan_serial, *first, plan_time)
                 : fat::blank_image(blank, plan_serial);
  const fat::Geometry& geometry = *fat::floppy_format(format_kb);
  const std::size_t metadata_bytes =
      std::size_t{fat::data_start_sector(geometry)} * fat::sector_bytes;
  blank_metadata_.assign(bytes_.begin(),
                         bytes_.begin() + static_cast<std::ptrdiff_t>(metadata_bytes));
}

DiskArrival PlannedDrive::arrival(std::int64_t) { return {DiskArrival::planned, {}, format_kb_}; }

Result<Room> PlannedDrive::load_disk(std::int64_t) {
  // A plan writes no data, so the data area of the last disk can stay.
  std::copy(blank_metadata_.begin(), blank_metadata_.end(), bytes_.begin());
  if (Status loaded = disk_.load(bytes_, Writes::planned_only); !loaded) {
    return fail(loaded.error());
  }
  return disk_.room();
}

DiskFacts PlannedDrive::facts() { return {.was_blank = true, .of_run_format = true}; }

Status PlannedDrive::append_entry(const DiskPath& folder, std::string_view entry) {
  return disk_.put_list_line(folder, entry, plan_time);
}

// A planned disk is blank: it holds no file to replace.
Status PlannedDrive::may_replace(const DiskPath&) { return {}; }

Result<std::size_t> PlannedDrive::make_folders(const DiskPath& path) {
  std::optional<std::size_t> first_made;
  for (;;) {
    const Result<std::size_t> made =
        disk_.make_next_folder(path, [](std::size_t) { return plan_time; });
    if (!made) {
      return fail(made.error());
    }
    if (*made == path.folders.size()) {
      return first_made.value_or(*made);
    }
    first_made = first_made.value_or(*made);
  }
}

Status PlannedDrive::disk_usable() { return disk_.usable(); }

Status PlannedDrive::take_back_entry() { return disk_.take_back_list_line(); }

Status PlannedDrive::copy_in(const SourceFile& source, const DiskPath& path) {
  const Result<std::vector<fat::WriteStep>> placed =
      disk_.place_file(path, source.copied_bytes(), plan_time);
  return placed ? Status() : Status(fail(placed.error()));
}

// A planned copy copies nothing: there is nothing to tell.
void PlannedDrive::report_copies_to(CopyProgress&) {}

Result<Room> PlannedDrive::query_room() { return disk_.room(); }

FolderRoom PlannedDrive::folder_room(const DiskPath& folder) { return disk_.folder_room(folder); }

PathKeys PlannedDrive::path_keys(const DiskPath& path) { return disk_.path_keys(path); }

Status PlannedDrive::finish_disk() {
  disk_.unload();
  return {};
}

Status PlannedDrive::discard_disk() {
  disk_.unload();
  return {};
}

std::string PlannedDrive::mapping() { return {}; }

}  // namespace velm
