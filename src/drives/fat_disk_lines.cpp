// The description lists of a FAT disk: each read once while the disk is in
// the drive, every line put in memory and through the volume.
#include <cerrno>

#include "descriptions/list_file.h"
#include "drives/fat_disk.h"
#include "fat/names.h"

namespace velm {

namespace {

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string list_key(std::string_view name) { return fat::long_name_key(name); }

}  // namespace

FatDisk::List& FatDisk::list_of(fat::Folder folder) {
  const std::uint32_t cluster = volume_->start_cluster(folder);
  if (const auto known = lists_.find(cluster); known != lists_.end()) {
    return known->second;
  }
  const Result<std::vector<std::uint8_t>> read = volume_->read_file(folder, description_list_name);
  std::string text;
  if (read) {
    text.assign(reinterpret_cast<const char*>(read->data()), read->size());
  }
  // A list that cannot be read (a folder of its name, a short chain) is told by each put.
  return lists_
      .emplace(cluster, List{.exists = read.ok(),
                             .error = read ? 0 : read.error(),
                             .text = ListText(std::move(text), list_key)})
      .first->second;
}

DiskOutcome FatDisk::put_line(std::uint32_t folder, std::string_view entry) {
  if (const std::optional<DiskOutcome> lost = loss()) {
    return *lost;
  }
  const std::optional<fat::Folder> holder = folder_of(folder);
  if (!holder) {
    return {.kind = DiskOutcome::failed, .error = ENOENT};
  }
  List& list = list_of(*holder);
  if (list.error != 0 && list.error != ENOENT) {
    return {.kind = DiskOutcome::failed, .error = list.error};
  }
  const fat::LocalTime time = time_of(
      medium_.platform == nullptr ? 0 : medium_.platform->now_nanoseconds() / 1'000'000'000);
  ListChange change;
  change.folder = folder;
  change.cluster = volume_->start_cluster(*holder);
  const ListText::Change put = list.text.change_for(entry);
  if (put.replaces) {
    if (put.bytes != list.text.text()) {
      Snapshot before = snapshot(*holder);
      if (const Status written = volume_->write_file(*holder, description_list_name,
                                                     static_cast<std::uint32_t>(put.bytes.size()),
                                                     as_bytes(put.bytes), time);
          !written) {
        return volume_outcome(written.error());
      }
      const std::vector<fat::WriteStep> steps = volume_->take_writes();
      for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (step->kind == fat::StepKind::metadata) {
          change.undo_writes.push_back(*step);
        }
      }
      pending_.insert(pending_.end(), steps.begin(), steps.end());
      change.before = std::move(before);
    }
  } else {
    Result<fat::AppendUndo> appended =
        volume_->append(*holder, description_list_name, as_bytes(put.bytes), time);
    if (!appended) {
      return volume_outcome(appended.error());
    }
    change.appended = *appended;
    change.made_list = !list.exists;
    list.exists = true;
    list.error = 0;
  }
  list.text.apply(put);
  last_line_ = std::move(change);
  // The line reaches the image with its file, whose copy writes it back: a run that ends
  // while the file is copied leaves neither.
  return {};
}

DiskOutcome FatDisk::take_back_line() {
  if (const std::optional<DiskOutcome> lost = loss()) {
    return *lost;
  }
  if (!last_line_) {
    return {.kind = DiskOutcome::failed, .error = ENOENT};
  }
  ListChange change = std::move(*last_line_);
  last_line_.reset();
  List& list = lists_.at(change.cluster);
  if (change.appended) {
    const std::optional<fat::Folder> holder = folder_of(change.folder);
    if (!holder) {
      return {.kind = DiskOutcome::failed, .error = ENOENT};
    }
    if (const Status taken = volume_->take_back(*holder, description_list_name, *change.appended);
        !taken) {
      return volume_outcome(taken.error());
    }
    if (change.made_list) {
      list.exists = false;
    }
  } else if (!change.before.empty()) {
    restore(change.before);
    pending_.insert(pending_.end(), change.undo_writes.begin(), change.undo_writes.end());
  }
  list.text.undo();
  if (const std::optional<DiskOutcome> lost = loss()) {
    return *lost;
  }
  return write_back();
}

}  // namespace velm
