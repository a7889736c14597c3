#include "drives/planned_drive.h"

#include "drives/fat_name_key.h"
#include "drives/volume_list.h"

#include <algorithm>
#include <cerrno>

#include "fat/blank_image.h"
#include "fat/geometry.h"

namespace velm {

namespace {

// Planned disks carry no real time, nor a real serial.
constexpr fat::LocalTime plan_time{};
constexpr std::uint32_t plan_serial = 0;

}  // namespace

PlannedDrive::PlannedDrive(unsigned format_kb)
    : format_kb_(format_kb), disk_(fat::blank_image(*fat::floppy_format(format_kb), plan_serial)) {
  const fat::Geometry& geometry = *fat::floppy_format(format_kb);
  const std::size_t metadata_bytes =
      std::size_t{fat::data_start_sector(geometry)} * fat::sector_bytes;
  blank_metadata_.assign(disk_.begin(),
                         disk_.begin() + static_cast<std::ptrdiff_t>(metadata_bytes));
}

DiskArrival PlannedDrive::arrival(std::int64_t) { return {DiskArrival::planned, {}, format_kb_}; }

Result<Room> PlannedDrive::load_disk(std::int64_t) {
  volume_.reset();
  last_append_.reset();
  // A plan writes no data, so the data area of the last disk can stay.
  std::copy(blank_metadata_.begin(), blank_metadata_.end(), disk_.begin());
  Result<fat::Volume> volume = fat::Volume::open(disk_);
  if (!volume) {
    return fail(volume.error());
  }
  volume_.emplace(std::move(*volume));
  volume_->plan_only();
  return query_room();
}

DiskFacts PlannedDrive::facts() { return {true, true, true}; }

Status PlannedDrive::append_entry(std::string_view entry) {
  return append_list_line(*volume_, entry, plan_time, last_append_);
}

Status PlannedDrive::take_back_entry() {
  if (!volume_) {
    return fail(ENOENT);
  }
  return take_back_list_line(*volume_, last_append_);
}

Status PlannedDrive::copy_in(const SourceFile& source, const std::string& name) {
  const std::uint64_t size = source.bytes;
  const std::uint64_t room = std::uint64_t{volume_->free_clusters()} * volume_->cluster_bytes();
  if (size > room) {
    return fail(ENOSPC);
  }
  return volume_->write_file(name, static_cast<std::uint32_t>(size), {}, plan_time);
}

Result<Room> PlannedDrive::query_room() {
  return disk_room(volume_->cluster_bytes(), volume_->free_clusters());
}

std::string PlannedDrive::name_key(std::string_view name) {
  return volume_ ? fat_name_key(*volume_, name) : std::string(name);
}

Status PlannedDrive::finish_disk() { return {}; }

Status PlannedDrive::discard_disk() { return {}; }

std::string PlannedDrive::mapping() { return {}; }

}  // namespace velm
