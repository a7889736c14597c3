#include "drives/fat_disk.h"

#include <cerrno>

#include "descriptions/list_file.h"
#include "fat/names.h"

namespace velm {

Status FatDisk::load(std::span<std::uint8_t> bytes, Writes writes) {
  unload();
  Result<fat::Volume> volume = fat::Volume::open(bytes);
  if (!volume) {
    return fail(volume.error());
  }
  volume_.emplace(std::move(*volume));
  writes_ = writes;
  if (writes == Writes::planned_only) {
    volume_->plan_only();
  }
  was_blank_ = !volume_->root_has_files();
  return {};
}

void FatDisk::unload() {
  volume_.reset();
  last_append_.reset();
  lost_ = 0;
}

Status FatDisk::usable() const {
  if (!volume_) {
    return fail(ENODEV);
  }
  if (lost_ != 0) {
    return fail(lost_);
  }
  return {};
}

Result<Room> FatDisk::room() const {
  if (const Status ready = usable(); !ready) {
    return fail(ready.error());
  }
  return disk_room(volume_->cluster_bytes(), volume_->free_clusters());
}

std::string FatDisk::name_key(std::string_view name) const {
  if (volume_) {
    if (const std::optional<std::uint32_t> slot = volume_->slot_of(name)) {
      return "slot " + std::to_string(*slot);
    }
  }
  return "name " + fat::long_name_key(name);
}

Status FatDisk::append_list_line(std::string_view entry, const fat::LocalTime& time) {
  if (const Status ready = usable(); !ready) {
    return ready;
  }
  const Result<std::uint8_t> last_byte = volume_->last_byte(description_list_name);
  const std::string list_end =
      last_byte ? std::string(1, static_cast<char>(*last_byte)) : std::string();
  const std::string line = description_line(entry, list_end);
  Result<fat::AppendUndo> appended = volume_->append(
      description_list_name,
      std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()), time);
  if (!appended) {
    return fail(appended.error());
  }
  last_append_ = *appended;
  return {};
}

Status FatDisk::take_back_list_line() {
  if (const Status ready = usable(); !ready) {
    return ready;
  }
  if (!last_append_) {
    return fail(ENOENT);
  }
  const Status taken = volume_->take_back(description_list_name, *last_append_);
  last_append_.reset();
  return taken;
}

Result<std::vector<fat::WriteStep>> FatDisk::place_file(std::string_view name, std::uint64_t size,
                                                        const fat::LocalTime& time) {
  if (const Status ready = usable(); !ready) {
    return fail(ready.error());
  }
  if (const Status valid = fat::check_name(name); !valid) {
    return fail(valid.error());
  }
  // A file that grew past the room left cannot go on.
  const std::uint64_t room = std::uint64_t{volume_->free_clusters()} * volume_->cluster_bytes();
  if (size > room) {
    return fail(ENOSPC);
  }
  if (Status taken = volume_->write_file(name, static_cast<std::uint32_t>(size), {}, time);
      !taken) {
    return fail(taken.error());
  }
  // A plan writes no data anywhere.
  if (writes_ == Writes::planned_only) {
    return std::vector<fat::WriteStep>();
  }
  return volume_->data_runs(name);
}

std::vector<fat::WriteStep> FatDisk::take_writes() {
  return volume_ ? volume_->take_writes() : std::vector<fat::WriteStep>();
}

}  // namespace velm
