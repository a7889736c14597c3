// Each answer here is the answer of FatDisk (fat_disk*.cpp) for a disk that
// came in blank and whose bytes go nowhere, step for step, so that the two
// keep the same order of lookups, refusals and keys.
#include "drives/planned_disk.h"

#include <cerrno>

#include "descriptions/list_file.h"
#include "descriptions/piece_records.h"
#include "drives/folder_rooms.h"
#include "fat/names.h"

namespace velm {

namespace {

using Kind = fat::CountedVolume::Found::Kind;

// The key of a name in a folder the disk lacks: it meets nothing this run put on the disk.
constexpr std::uint32_t no_disk_folder = 0xFFFF'FFFFu;

std::uint64_t entry_key(std::uint32_t entry) {
  return entry == fat::no_entry ? no_entry_key : entry;
}

std::string list_key(std::string_view name) { return fat::long_name_key(name); }

DiskOutcome failed(int error) { return {.kind = DiskOutcome::failed, .error = error}; }

// The outcome of an error of the volume: no room, or a failure of the disk's own.
DiskOutcome volume_outcome(int error) {
  return {.kind = error == ENOSPC ? DiskOutcome::no_room : DiskOutcome::failed, .error = error};
}

}  // namespace

PlannedDisk::PlannedDisk(fat::CountedVolume volume, const FolderChart& chart,
                         unsigned run_format_kb, std::string label_not_formed)
    : Disk(DiskFacts{.was_blank = true,
                     .of_run_format = volume.format_kb() == run_format_kb,
                     .label_not_formed = std::move(label_not_formed)}),
      volume_(std::move(volume)),
      chart_(chart),
      folders_(),
      found_() {}

Result<Room> PlannedDisk::room() {
  return disk_room(volume_.cluster_bytes(), volume_.free_clusters());
}

std::optional<PlannedDisk::FolderId> PlannedDisk::folder_of(std::uint32_t folder) {
  if (folder == root_folder) {
    return fat::CountedVolume::root;
  }
  if (const auto known = folders_.find(folder); known != folders_.end()) {
    return known->second;
  }
  const std::optional<FolderId> parent = folder_of(chart_[folder].parent);
  if (!parent) {
    return std::nullopt;
  }
  const Result<Lookup> found = volume_.look_up(*parent, chart_[folder].name);
  if (!found || found->kind != Kind::folder) {
    return std::nullopt;
  }
  const Result<FolderId> opened = volume_.make_folder(*found, chart_[folder].name);
  if (!opened) {
    return std::nullopt;
  }
  folders_[folder] = *opened;
  return *opened;
}

Found PlannedDisk::found_folder(std::uint32_t folder) {
  // A folder stays where it is while the disk is in the drive.
  if (const auto known = found_.find(folder); known != found_.end()) {
    return known->second;
  }
  const std::optional<FolderId> parent = folder_of(chart_[folder].parent);
  if (!parent) {
    return {.kind = Found::nothing, .key = {no_disk_folder, no_entry_key}};
  }
  const std::uint32_t holder = volume_.start_cluster(*parent);
  const Result<Lookup> found = volume_.look_up(*parent, chart_[folder].name);
  if (!found) {
    return {.kind = Found::nothing, .key = {holder, no_entry_key}};
  }
  Found result{.kind = Found::nothing, .key = {holder, entry_key(found->entry())}};
  if (found->kind == Kind::file) {
    result.kind = Found::file;
  } else if (found->kind == Kind::folder) {
    if (const std::optional<FolderId> below = folder_of(folder)) {
      result.kind = Found::folder;
      result.id = volume_.start_cluster(*below);
      found_[folder] = result;
    }
  }
  return result;
}

void PlannedDisk::forget_found() {
  folders_.clear();
  found_.clear();
  lookup_.reset();
  ++ticket_;
}

FolderRoom PlannedDisk::folder_room(std::uint32_t folder) {
  const std::optional<FolderId> found = folder_of(folder);
  if (!found) {
    return FolderRoom{};
  }
  bool has_list = false;
  if (*found < lists_.size() && lists_[*found]) {
    has_list = lists_[*found]->exists;
  } else {
    const Result<Lookup> at = volume_.look_up(*found, description_list_name);
    has_list = at && at->kind == Kind::file;
  }
  const fat::FolderRoom room = volume_.room(*found);
  return room_on_disk(room, has_list, volume_.entry_slots(*found));
}

Place PlannedDisk::place(std::uint32_t folder, std::string_view name) {
  Place place{
      .folder = folder, .name = std::string(name), .chain = {}, .target = {}, .ticket = ++ticket_};
  lookup_.reset();
  for (const std::uint32_t at : chart_chain(chart_, folder)) {
    place.chain.push_back(found_folder(at));
  }
  if (name.empty()) {
    if (!place.chain.empty()) {
      place.target = place.chain.back();
    } else {
      place.target = {.kind = Found::folder, .key = {}, .id = 0};
    }
    return place;
  }
  const std::optional<FolderId> holder = folder_of(folder);
  if (!holder) {
    place.target.key = {no_disk_folder, no_entry_key};
    return place;
  }
  const std::uint32_t cluster = volume_.start_cluster(*holder);
  const Result<Lookup> found = volume_.look_up(*holder, name);
  if (!found) {
    place.target.key = {cluster, no_entry_key};
    return place;
  }
  lookup_ = *found;
  place.target.key = {cluster, entry_key(found->entry())};
  switch (found->kind) {
    case Kind::nothing:
      break;
    case Kind::file:
      // A plan's files are velm's own: none is protected.
      place.target.kind = Found::file;
      break;
    case Kind::folder:
      place.target.kind = Found::folder;
      if (const Result<FolderId> below = volume_.make_folder(*found, name)) {
        place.target.id = volume_.start_cluster(*below);
      }
      break;
  }
  return place;
}

DiskOutcome PlannedDisk::make_folders(Place& place, std::vector<std::uint32_t>& made) {
  const std::vector<std::uint32_t> chain = chart_chain(chart_, place.folder);
  FolderId at = fat::CountedVolume::root;
  bool made_any = false;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const std::uint32_t folder = chain[i];
    if (const auto known = folders_.find(folder); known != folders_.end()) {
      at = known->second;
      continue;
    }
    const Result<Lookup> found = volume_.look_up(at, chart_[folder].name);
    if (!found) {
      return failed(found.error());
    }
    if (found->kind == Kind::file) {
      return failed(ENOTDIR);
    }
    const std::uint32_t holder = volume_.start_cluster(at);
    const std::uint64_t key = entry_key(found->written_entry());
    const Result<FolderId> next = volume_.make_folder(*found, chart_[folder].name);
    if (!next) {
      return volume_outcome(next.error());
    }
    folders_[folder] = *next;
    place.chain[i] = {
        .kind = Found::folder, .key = {holder, key}, .id = volume_.start_cluster(*next)};
    found_[folder] = place.chain[i];
    at = *next;
    if (found->kind == Kind::nothing) {
      made.push_back(folder);
      made_any = true;
    }
  }
  if (place.name.empty()) {
    if (!place.chain.empty()) {
      place.target = place.chain.back();
    }
  } else if (made_any) {
    // The holder is new: its name is found there now, the once it is looked up.
    const Result<Lookup> found = volume_.look_up(at, place.name);
    lookup_ = found ? std::optional<Lookup>(*found) : std::nullopt;
    place.target = {
        .kind = Found::nothing,
        .key = {volume_.start_cluster(at), found ? entry_key(found->entry()) : no_entry_key}};
  }
  return {};
}

PlannedDisk::List& PlannedDisk::list_of(FolderId folder, std::string_view name) {
  std::vector<std::optional<List>>& lists = name == piece_list_name ? piece_lists_ : lists_;
  if (folder >= lists.size()) {
    lists.resize(folder + 1);
  }
  if (lists[folder]) {
    return *lists[folder];
  }
  // A list there before any line was put is a file of the run whose data the plan does not
  // hold: its bytes are as blank as the disk was.
  const Result<Lookup> found = volume_.look_up(folder, name);
  List list{.exists = false, .error = ENOENT, .text = ListText({}, list_key)};
  if (found && found->kind == Kind::file) {
    list = List{.exists = true,
                .error = 0,
                .text = ListText(std::string(volume_.size_of(*found), '\0'), list_key)};
  } else if (found && found->kind == Kind::folder) {
    list.error = EISDIR;
  }
  lists[folder] = std::move(list);
  return *lists[folder];
}

DiskOutcome PlannedDisk::put_line(std::uint32_t folder, std::string_view entry) {
  const std::optional<FolderId> holder = folder_of(folder);
  if (!holder) {
    return failed(ENOENT);
  }
  ListChange change;
  const DiskOutcome put = put_into(*holder, description_list_name, entry, change);
  if (put.ok()) {
    last_line_ = std::move(change);
  }
  return put;
}

DiskOutcome PlannedDisk::put_into(FolderId holder, std::string_view name, std::string_view entry,
                                  ListChange& change) {
  List& list = list_of(holder, name);
  if (list.error != 0 && list.error != ENOENT) {
    return failed(list.error);
  }
  change = ListChange{};
  change.folder = holder;
  change.name = name;
  const ListText::Change put = list.text.change_for(entry);
  const auto size = static_cast<std::uint32_t>(put.bytes.size());
  if (put.replaces) {
    if (put.bytes != list.text.text()) {
      const Result<Lookup> found = volume_.look_up(holder, name);
      if (!found) {
        return volume_outcome(found.error());
      }
      std::optional<fat::CountedVolume::Saved> before;
      if (found->kind == Kind::file) {
        before = volume_.save(*found);
      }
      if (const Status written = volume_.write_file(*found, name, size); !written) {
        return volume_outcome(written.error());
      }
      change.before = std::move(before);
    }
  } else {
    const Result<fat::AppendUndo> appended = volume_.append(holder, name, size);
    if (!appended) {
      return volume_outcome(appended.error());
    }
    change.appended = *appended;
    change.made_list = !list.exists;
    list.exists = true;
    list.error = 0;
  }
  list.text.apply(put);
  return {};
}

DiskOutcome PlannedDisk::take_back_line() {
  if (!last_line_) {
    return failed(ENOENT);
  }
  ListChange change = std::move(*last_line_);
  last_line_.reset();
  return take_back(std::move(change));
}

DiskOutcome PlannedDisk::take_back(ListChange change) {
  List& list = *(change.name == piece_list_name ? piece_lists_ : lists_)[change.folder];
  if (change.appended) {
    if (const Status taken = volume_.take_back(change.folder, change.name, *change.appended);
        !taken) {
      return volume_outcome(taken.error());
    }
    if (change.made_list) {
      list.exists = false;
    }
  } else if (change.before) {
    volume_.restore(*change.before);
    forget_found();
  }
  list.text.undo();
  return {};
}

DiskOutcome PlannedDisk::copy_in(Place& place, const SourceFile& file,
                                 const std::function<void()>& landed) {
  if (place.ticket != ticket_) {
    place = this->place(place.folder, place.name);
  }
  if (const Status valid = fat::check_name(place.name); !valid) {
    return failed(valid.error());
  }
  if (!file.readable) {
    return failed(EACCES);  // as the open of a copy would fail
  }
  const std::optional<FolderId> holder = folder_of(place.folder);
  if (!holder) {
    return failed(ENOENT);
  }
  // A file that grew past the room left cannot go on.
  const std::uint64_t size = file.copied_bytes();
  if (size > std::uint64_t{volume_.free_clusters()} * volume_.cluster_bytes()) {
    return {.kind = DiskOutcome::no_room, .error = ENOSPC};
  }
  // A piece's record goes onto the disk with the piece, and is taken back with it.
  ListChange record;
  if (!file.record.empty()) {
    if (const DiskOutcome put = put_into(*holder, piece_list_name, file.record, record);
        !put.ok()) {
      return put;
    }
    lookup_.reset();
  }
  const DiskOutcome copied = write_copy(place, *holder, size);
  if (!copied.ok()) {
    if (!file.record.empty()) {
      (void)take_back(std::move(record));
    }
    return copied;
  }
  landed();
  return {};
}

DiskOutcome PlannedDisk::write_copy(Place& place, FolderId holder, std::uint64_t size) {
  if (!lookup_) {
    const Result<Lookup> found = volume_.look_up(holder, place.name);
    if (!found) {
      return failed(found.error());
    }
    lookup_ = *found;
  }
  Status written = volume_.write_file(*lookup_, place.name, static_cast<std::uint32_t>(size));
  if (!written && written.error() == ESTALE) {
    // The folder's entries changed since the name was found (a list made beside it).
    if (const Result<Lookup> again = volume_.look_up(holder, place.name)) {
      lookup_ = *again;
      written = volume_.write_file(*lookup_, place.name, static_cast<std::uint32_t>(size));
    }
  }
  if (!written) {
    return volume_outcome(written.error());
  }
  const NameKey key{volume_.start_cluster(holder), entry_key(lookup_->written_entry())};
  lookup_.reset();
  place.target = {.kind = Found::file, .key = key};
  return {};
}

}  // namespace velm
