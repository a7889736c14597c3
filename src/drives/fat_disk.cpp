#include "drives/fat_disk.h"

#include <algorithm>
#include <cerrno>

#include "descriptions/list_file.h"
#include "descriptions/list_line.h"
#include "fat/dir_entry.h"
#include "fat/layout.h"
#include "fat/names.h"

namespace velm {

namespace {

constexpr std::uint8_t never_replaced =
    fat::entry::read_only | fat::entry::hidden | fat::entry::system;

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

Status FatDisk::load(std::span<std::uint8_t> bytes, Writes writes) {
  unload();
  Result<fat::Volume> volume = fat::Volume::open(bytes);
  if (!volume) {
    return fail(volume.error());
  }
  const Result<fat::Layout> layout = fat::read_layout(bytes);
  if (!layout) {
    return fail(layout.error());
  }
  bytes_ = bytes;
  metadata_bytes_ = layout->data_offset();
  root_offset_ = layout->root_offset();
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
  last_list_change_.reset();
  before_placement_.clear();
  pending_.clear();
  lost_ = 0;
}

Status FatDisk::usable() const {
  if (lost_ != 0) {
    return fail(lost_);
  }
  if (!volume_) {
    return fail(ENODEV);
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

Status FatDisk::put_list_line(std::string_view entry, const fat::LocalTime& time) {
  if (const Status ready = usable(); !ready) {
    return ready;
  }
  ListChange change;
  const Result<std::vector<std::uint8_t>> list = volume_->read_file(description_list_name);
  if (!list && list.error() != ENOENT) {
    return fail(list.error());
  }
  const std::string_view text =
      list ? std::string_view(reinterpret_cast<const char*>(list->data()), list->size())
           : std::string_view();
  if (const std::optional<std::string> replaced =
          list ? with_line_replaced(text, entry, fat::same_fat_name) : std::nullopt) {
    if (*replaced != text) {
      std::vector<std::uint8_t> before = metadata();
      if (Status written = volume_->write_file(description_list_name,
                                               static_cast<std::uint32_t>(replaced->size()),
                                               as_bytes(*replaced), time);
          !written) {
        return written;
      }
      const std::vector<fat::WriteStep> steps = volume_->take_writes();
      for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (step->kind == fat::StepKind::metadata) {
          change.undo_writes.push_back(*step);
        }
      }
      pending_.insert(pending_.end(), steps.begin(), steps.end());
      change.metadata_before = std::move(before);
    }
    last_list_change_ = std::move(change);
    return {};
  }
  const std::string list_end = text.empty() ? std::string() : std::string(1, text.back());
  const std::string line = description_line(entry, list_end);
  Result<fat::AppendUndo> appended = volume_->append(description_list_name, as_bytes(line), time);
  if (!appended) {
    return fail(appended.error());
  }
  change.appended = *appended;
  last_list_change_ = std::move(change);
  return {};
}

Status FatDisk::take_back_list_line() {
  if (const Status ready = usable(); !ready) {
    return ready;
  }
  if (!last_list_change_) {
    return fail(ENOENT);
  }
  const ListChange change = std::move(*last_list_change_);
  last_list_change_.reset();
  if (change.appended) {
    return volume_->take_back(description_list_name, *change.appended);
  }
  if (!change.metadata_before.empty()) {
    restore(change.metadata_before);
    pending_.insert(pending_.end(), change.undo_writes.begin(), change.undo_writes.end());
  }
  return usable();
}

Status FatDisk::may_replace(std::string_view name) const {
  if (!volume_) {
    return {};
  }
  const std::optional<std::uint32_t> slot = volume_->slot_of(name);
  if (!slot) {
    return {};
  }
  const std::uint8_t attributes =
      bytes_[root_offset_ + std::uint64_t{*slot} * fat::directory_entry_bytes +
             fat::entry::attributes];
  return (attributes & never_replaced) != 0 ? Status(fail(EACCES)) : Status();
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
  // A plan writes no data anywhere, and never takes a placement back.
  if (writes_ == Writes::planned_only) {
    if (Status taken = volume_->write_file(name, static_cast<std::uint32_t>(size), {}, time);
        !taken) {
      return fail(taken.error());
    }
    return std::vector<fat::WriteStep>();
  }
  before_placement_ = metadata();
  if (Status taken = volume_->write_file(name, static_cast<std::uint32_t>(size), {}, time);
      !taken) {
    return fail(taken.error());
  }
  return volume_->data_runs(name);
}

void FatDisk::undo_placement() {
  if (volume_ && !before_placement_.empty()) {
    restore(before_placement_);
  }
}

std::vector<fat::WriteStep> FatDisk::take_writes() {
  std::vector<fat::WriteStep> steps = std::move(pending_);
  pending_.clear();
  if (volume_) {
    const std::vector<fat::WriteStep> more = volume_->take_writes();
    steps.insert(steps.end(), more.begin(), more.end());
  }
  return steps;
}

std::vector<std::uint8_t> FatDisk::metadata() const {
  return {bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(metadata_bytes_)};
}

void FatDisk::restore(const std::vector<std::uint8_t>& metadata) {
  std::copy(metadata.begin(), metadata.end(), bytes_.begin());
  // The volume keeps what it read of the FAT and the root: it reads them again.
  volume_.reset();
  Result<fat::Volume> volume = fat::Volume::open(bytes_);
  if (!volume) {
    lost_ = volume.error();
    return;
  }
  volume_.emplace(std::move(*volume));
  if (writes_ == Writes::planned_only) {
    volume_->plan_only();
  }
}

}  // namespace velm
