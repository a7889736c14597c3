/*
 * Keeps a FAT volume over an image's bytes in memory and makes changes there first; take_writes
 * then hands out the changed ranges for the caller to write back. Changes to files and lists find
 * their folder through folder_of, which also tests usable, so a missing or lost disk stops them
 * with an errno. Before a recorded placement or a replaced list line, the metadata and the
 * folder's clusters are saved, and restore copies them back and opens the volume anew. An appended
 * list line is undone by the volume itself instead.
 */
#include "drives/fat_disk.h"

#include <algorithm>
#include <cerrno>

#include "descriptions/list_file.h"
#include "descriptions/list_line.h"
#include "fat/layout.h"
#include "fat/names.h"

namespace velm {

namespace {

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// "a/b": the names of the path's first `count` folders, as the volume finds folders.
std::string folder_text(const DiskPath& path, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) {
      text += '/';
    }
    text += path.folders[i].name;
  }
  return text;
}

// The key of a name the disk does not hold in a folder that is on it, or in one that is not.
std::string name_key(std::string_view name) { return fat::long_name_key(name); }

}  // namespace

// Members are set only after both the volume and the layout have been read, and unload runs first,
// so a failed load leaves no disk rather than the former one.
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
  volume_.emplace(std::move(*volume));
  writes_ = writes;
  if (writes == Writes::planned_only) {
    volume_->plan_only();
  }
  was_blank_ = !volume_->root_has_files();
  return {};
}

// The error of a loss goes too: it belongs to the disk that left and must not stop the next one.
void FatDisk::unload() {
  volume_.reset();
  folders_found_.clear();
  last_list_change_.reset();
  before_placement_.clear();
  pending_.clear();
  lost_ = 0;
}

Status FatDisk::usable() const {
  // A loss is tested first because a failed restore leaves no volume either, and its own errno
  // says more than ENODEV.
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

Result<fat::Folder> FatDisk::folder_of(const DiskPath& path) const {
  return folder_of(path, path.folders.size());
}

Result<fat::Folder> FatDisk::folder_of(const DiskPath& path, std::size_t count) const {
  if (const Status ready = usable(); !ready) {
    return fail(ready.error());
  }
  if (count == 0) {
    return fat::Folder();
  }
  std::string text = folder_text(path, count);
  if (const auto known = folders_found_.find(text); known != folders_found_.end()) {
    return known->second;
  }
  const Result<fat::Folder> found = volume_->find_folder(text);
  // Only a folder that was found is remembered; a miss may change as soon as make_next_folder
  // runs.
  if (found) {
    folders_found_.emplace(std::move(text), *found);
  }
  return found;
}

// Walks down from the root and asks the disk for each name's key while the folder so far is on it.
// In a/b/c with only a on the disk, a and b get the key of their lookup; that of b finds no
// folder, so c gets name_key.
PathKeys FatDisk::path_keys(const DiskPath& path) const {
  PathKeys keys;
  std::string prefix;
  // The folder of the names so far, while the disk holds it.
  std::optional<fat::Folder> at;
  if (usable()) {
    at = fat::Folder();
  }
  const auto key_in = [&](std::string_view name, std::size_t depth) {
    if (at) {
      const Result<fat::Lookup> found = volume_->look_up(*at, name);
      if (found) {
        std::string key = found->key();
        // Cleared first and set again only when the name is a folder to go into, so a file or a
        // missing name ends the walk.
        at.reset();
        if (found->kind() == fat::Lookup::Kind::folder && depth < path.folders.size()) {
          if (const Result<fat::Folder> below = folder_of(path, depth + 1)) {
            at = *below;
          }
        }
        return key;
      }
      at.reset();
    }
    return name_key(name);
  };
  for (std::size_t i = 0; i < path.folders.size(); ++i) {
    prefix += key_in(path.folders[i].name, i);
    prefix += '/';
    keys.folders.push_back(prefix);
  }
  if (!path.name.empty()) {
    keys.name = prefix + key_in(path.name, path.folders.size());
  }
  return keys;
}

FolderRoom FatDisk::folder_room(const DiskPath& folder) const {
  const Result<fat::Folder> found = folder_of(folder);
  if (!found) {
    return FolderRoom{};
  }
  const fat::FolderRoom room = volume_->room(*found);
  const Result<fat::Lookup> list = volume_->look_up(*found, description_list_name);
  return FolderRoom{.exists = true,
                    .has_list = list && list->kind() == fat::Lookup::Kind::file,
                    .longest_free_run = room.longest_run,
                    .free_at_end = room.tail,
                    .entries_per_cluster = room.entries_per_cluster,
                    .fixed_size = room.root};
}

Status FatDisk::put_list_line(const DiskPath& path, std::string_view entry,
                              const fat::LocalTime& time) {
  const Result<fat::Folder> folder = folder_of(path);
  if (!folder) {
    return fail(folder.error());
  }
  ListChange change;
  change.folder = DiskPath{path.folders, {}};
  const Result<std::vector<std::uint8_t>> list = volume_->read_file(*folder, description_list_name);
  if (!list && list.error() != ENOENT) {
    return fail(list.error());
  }
  const std::string_view text =
      list ? std::string_view(reinterpret_cast<const char*>(list->data()), list->size())
           : std::string_view();
  if (const std::optional<std::string> replaced =
          list ? with_line_replaced(text, entry, fat::same_fat_name) : std::nullopt) {
    // When the line already reads the same, nothing is written, yet a change with an empty
    // snapshot is stored, so taking it back succeeds and does nothing.
    if (*replaced != text) {
      Snapshot before = snapshot(*folder);
      if (Status written = volume_->write_file(*folder, description_list_name,
                                               static_cast<std::uint32_t>(replaced->size()),
                                               as_bytes(*replaced), time);
          !written) {
        return written;
      }
      const std::vector<fat::WriteStep> steps = volume_->take_writes();
      // The steps name ranges, not contents: after a restore the same metadata ranges, run last to
      // first, carry the old bytes back to the disk.
      for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (step->kind == fat::StepKind::metadata) {
          change.undo_writes.push_back(*step);
        }
      }
      // These steps have left the volume's own log, so they wait here for the next take_writes.
      pending_.insert(pending_.end(), steps.begin(), steps.end());
      change.before = std::move(before);
    }
    last_list_change_ = std::move(change);
    return {};
  }
  const std::string list_end = text.empty() ? std::string() : std::string(1, text.back());
  const std::string line = description_line(entry, list_end);
  Result<fat::AppendUndo> appended =
      volume_->append(*folder, description_list_name, as_bytes(line), time);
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
  // Moved out before the undo starts, so one line cannot be taken back twice: a second call gets
  // ENOENT.
  ListChange change = std::move(*last_list_change_);
  last_list_change_.reset();
  if (change.appended) {
    const Result<fat::Folder> folder = folder_of(change.folder);
    if (!folder) {
      return fail(folder.error());
    }
    return volume_->take_back(*folder, description_list_name, *change.appended);
  }
  if (!change.before.empty()) {
    restore(change.before);
    pending_.insert(pending_.end(), change.undo_writes.begin(), change.undo_writes.end());
  }
  return usable();
}

Status FatDisk::may_replace(const DiskPath& path) const {
  const Result<fat::Folder> folder = folder_of(path);
  if (!folder || path.name.empty()) {
    return {};
  }
  const Result<fat::Lookup> found = volume_->look_up(*folder, path.name);
  return found && found->protected_file() ? Status(fail(EACCES)) : Status();
}

// Makes at most one folder a call. For a/b/c with only a on the disk, calls in a row return 1,
// then 2, and then 3, the number of folders, once nothing is missing.
Result<std::size_t> FatDisk::make_next_folder(
    const DiskPath& path, const std::function<fat::LocalTime(std::size_t)>& time_of) {
  if (const Status ready = usable(); !ready) {
    return fail(ready.error());
  }
  fat::Folder at;
  for (std::size_t i = 0; i < path.folders.size(); ++i) {
    std::string text = folder_text(path, i + 1);
    if (const auto known = folders_found_.find(text); known != folders_found_.end()) {
      at = known->second;
      continue;
    }
    const Result<fat::Lookup> found = volume_->look_up(at, path.folders[i].name);
    if (!found) {
      return fail(found.error());
    }
    if (found->kind() == fat::Lookup::Kind::file) {
      return fail(ENOTDIR);
    }
    // Called for a folder that exists as well, to get the place where the next name is looked up;
    // only Kind::nothing means one was made.
    const Result<fat::Folder> next = volume_->make_folder(*found, time_of(i));
    if (!next) {
      return fail(next.error());
    }
    folders_found_.emplace(std::move(text), *next);
    if (found->kind() == fat::Lookup::Kind::nothing) {
      return i;
    }
    at = *next;
  }
  return path.folders.size();
}

Result<std::vector<fat::WriteStep>> FatDisk::place_file(const DiskPath& path, std::uint64_t size,
                                                        const fat::LocalTime& time) {
  const Result<fat::Folder> folder = folder_of(path);
  if (!folder) {
    return fail(folder.error());
  }
  // A file that grew past the room left cannot go on.
  const std::uint64_t room = std::uint64_t{volume_->free_clusters()} * volume_->cluster_bytes();
  // With 2847 free clusters of 512 bytes the room is 1457664 bytes, and one byte more is refused.
  // The product is taken in 64 bits, and the test comes before size is cut to 32 bits below.
  if (size > room) {
    return fail(ENOSPC);
  }
  const Result<fat::Lookup> at = volume_->look_up(*folder, path.name);
  if (!at) {
    return fail(at.error());
  }
  // A plan writes no data anywhere, and never takes a placement back.
  if (writes_ == Writes::recorded) {
    before_placement_ = snapshot(*folder);
  }
  // No data is passed: the runs returned tell the caller where to put the bytes.
  const Result<std::span<const fat::WriteStep>> runs =
      volume_->write_file(*at, static_cast<std::uint32_t>(size), {}, time);
  if (!runs) {
    return fail(runs.error());
  }
  if (writes_ == Writes::planned_only) {
    return std::vector<fat::WriteStep>();
  }
  return std::vector<fat::WriteStep>(runs->begin(), runs->end());
}

// Must come before further changes: the snapshot covers all metadata, so restoring it would drop
// later ones as well. Reopening the volume also drops the write steps it still held. Without a
// snapshot, as in a plan, nothing happens.
void FatDisk::undo_placement() {
  if (volume_ && !before_placement_.empty()) {
    restore(before_placement_);
    before_placement_.clear();
  }
}

// Steps in pending_ were taken from the volume earlier, so they go first to keep the order of
// changes.
std::vector<fat::WriteStep> FatDisk::take_writes() {
  std::vector<fat::WriteStep> steps = std::move(pending_);
  pending_.clear();
  if (volume_) {
    const std::vector<fat::WriteStep> more = volume_->take_writes();
    steps.insert(steps.end(), more.begin(), more.end());
  }
  return steps;
}

FatDisk::Snapshot FatDisk::snapshot(fat::Folder folder) const {
  Snapshot saved;
  const auto save = [&](std::uint64_t offset, std::uint64_t length) {
    const auto from = bytes_.begin() + static_cast<std::ptrdiff_t>(offset);
    saved.push_back({offset, {from, from + static_cast<std::ptrdiff_t>(length)}});
  };
  // This range includes the root, which is why only other folders need their clusters saved below.
  save(0, metadata_bytes_);
  if (!folder.is_root()) {
    for (const fat::WriteStep& run : volume_->folder_runs(folder)) {
      save(run.offset, run.length);
    }
  }
  return saved;
}

void FatDisk::restore(const Snapshot& saved) {
  for (const Saved& part : saved) {
    std::copy(part.bytes.begin(), part.bytes.end(),
              bytes_.begin() + static_cast<std::ptrdiff_t>(part.offset));
  }
  // The volume keeps what it read of the FAT and the folders: it reads them again.
  volume_.reset();
  // Folders found through the old volume may not exist in the restored bytes.
  folders_found_.clear();
  Result<fat::Volume> volume = fat::Volume::open(bytes_);
  if (!volume) {
    lost_ = volume.error();
    return;
  }
  volume_.emplace(std::move(*volume));
  // The new volume knows nothing of the mode chosen in load, so it is set again.
  if (writes_ == Writes::planned_only) {
    volume_->plan_only();
  }
}

}  // namespace velm
