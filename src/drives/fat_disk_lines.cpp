// The lists of a FAT disk, the description lists and the lists of pieces:
// each read once while the disk is in the drive, every line put in memory
// and through the volume.
#include <cerrno>

#include "descriptions/list_file.h"
#include "descriptions/piece_records.h"
#include "drives/fat_disk.h"
#include "fat/names.h"

namespace velm {

namespace {

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string list_key_of(std::string_view name) { return fat::long_name_key(name); }

}  // namespace

std::uint64_t FatDisk::list_key(fat::Folder folder, std::string_view name) const {
  return std::uint64_t{volume_->start_cluster(folder)} << 1 | (name == piece_list_name ? 1 : 0);
}

FatDisk::List& FatDisk::list_of(fat::Folder folder, std::string_view name) {
  const std::uint64_t key = list_key(folder, name);
  if (const auto known = lists_.find(key); known != lists_.end()) {
    return known->second;
  }
  const Result<std::vector<std::uint8_t>> read = volume_->read_file(folder, name);
  std::string text;
  if (read) {
    text.assign(reinterpret_cast<const char*>(read->data()), read->size());
  }
  // A list that cannot be read (a folder of its name, a short chain) is told by each put.
  return lists_
      .emplace(key, List{.exists = read.ok(),
                         .error = read ? 0 : read.error(),
                         .text = ListText(std::move(text), list_key_of)})
      .first->second;
}

DiskOutcome FatDisk::put_line(std::uint32_t folder, std::string_view entry) {
  ListChange change;
  const DiskOutcome put = put_into(folder, description_list_name, entry, change);
  if (put.ok()) {
    last_line_ = std::move(change);
  }
  return put;
}

DiskOutcome FatDisk::put_into(std::uint32_t folder, std::string_view name, std::string_view entry,
                              ListChange& change) {
  if (const std::optional<DiskOutcome> lost = loss()) {
    return *lost;
  }
  const std::optional<fat::Folder> holder = folder_of(folder);
  if (!holder) {
    return {.kind = DiskOutcome::failed, .error = ENOENT};
  }
  List& list = list_of(*holder, name);
  if (list.error != 0 && list.error != ENOENT) {
    return {.kind = DiskOutcome::failed, .error = list.error};
  }
  const fat::LocalTime time = time_of(
      medium_.platform == nullptr ? 0 : medium_.platform->now_nanoseconds() / 1'000'000'000);
  change = ListChange{};
  change.folder = folder;
  change.list = list_key(*holder, name);
  change.name = name;
  const ListText::Change put = list.text.change_for(entry);
  if (put.replaces) {
    if (put.bytes != list.text.text()) {
      Snapshot before = snapshot(*holder);
      if (const Status written =
              volume_->write_file(*holder, name, static_cast<std::uint32_t>(put.bytes.size()),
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
    Result<fat::AppendUndo> appended = volume_->append(*holder, name, as_bytes(put.bytes), time);
    if (!appended) {
      return volume_outcome(appended.error());
    }
    change.appended = *appended;
    change.made_list = !list.exists;
    list.exists = true;
    list.error = 0;
  }
  list.text.apply(put);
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
  return take_back(std::move(change));
}

DiskOutcome FatDisk::take_back(ListChange change) {
  if (const std::optional<DiskOutcome> lost = loss()) {
    return *lost;
  }
  List& list = lists_.at(change.list);
  if (change.appended) {
    const std::optional<fat::Folder> holder = folder_of(change.folder);
    if (!holder) {
      return {.kind = DiskOutcome::failed, .error = ENOENT};
    }
    if (const Status taken = volume_->take_back(*holder, change.name, *change.appended); !taken) {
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

DiskOutcome FatDisk::take_out(fat::Folder folder, std::string_view name,
                              std::string_view line_name) {
  List& list = list_of(folder, name);
  const std::optional<ListText::Change> removal =
      list.exists ? list.text.removal_of(line_name) : std::nullopt;
  if (!removal) {
    return {};
  }
  const fat::LocalTime time = time_of(
      medium_.platform == nullptr ? 0 : medium_.platform->now_nanoseconds() / 1'000'000'000);
  // A list left without a line goes with its last line.
  const Status written =
      removal->bytes.empty()
          ? volume_->remove_file(folder, name)
          : volume_->write_file(folder, name, static_cast<std::uint32_t>(removal->bytes.size()),
                                as_bytes(removal->bytes), time);
  if (!written) {
    return volume_outcome(written.error());
  }
  list.exists = !removal->bytes.empty();
  list.text.apply(*removal);
  // What was put last is no longer what take_back_line would take back.
  last_line_.reset();
  return write_back();
}

}  // namespace velm
