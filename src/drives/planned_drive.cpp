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
    : format_kb_(format_kb), label_(label) {
  const fat::Geometry& blank = *fat::floppy_format(format_kb);
  const std::size_t metadata_bytes = std::size_t{fat::data_start_sector(blank)} * fat::sector_bytes;
  const auto metadata_of = [&](const std::vector<std::uint8_t>& image) {
    return std::vector<std::uint8_t>(image.begin(),
                                     image.begin() + static_cast<std::ptrdiff_t>(metadata_bytes));
  };
  bytes_ = fat::blank_image(blank, plan_serial);
  unlabelled_metadata_ = metadata_of(bytes_);
  // A label takes a root entry, whatever number fills it: the first disk's stands for all
  // whose label can be formed.
  if (const Result<fat::VolumeLabel> first = label ? label_of_disk(*label, 1) : fail(ENOENT)) {
    labelled_metadata_ = metadata_of(fat::blank_image(blank, plan_serial, *first, plan_time));
  }
}

DiskArrival PlannedDrive::arrival(std::int64_t) { return {DiskArrival::planned, {}, format_kb_}; }

Result<Room> PlannedDrive::load_disk(std::int64_t number) {
  // As an image of a series: without a label where the disk's number cannot form it.
  label_not_formed_.clear();
  const bool labelled = !labelled_metadata_.empty() && label_of_disk(*label_, number).ok();
  if (!labelled_metadata_.empty() && !labelled) {
    label_not_formed_ = label_->path_for(number);
  }
  const std::vector<std::uint8_t>& blank = labelled ? labelled_metadata_ : unlabelled_metadata_;
  // A plan writes no data, so the data area of the last disk can stay.
  std::copy(blank.begin(), blank.end(), bytes_.begin());
  if (Status loaded = disk_.load(bytes_, Writes::planned_only); !loaded) {
    return fail(loaded.error());
  }
  return disk_.room();
}

DiskFacts PlannedDrive::facts() {
  return {.was_blank = true, .of_run_format = true, .label_not_formed = label_not_formed_};
}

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
