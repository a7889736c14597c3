#include "fill/disk_fill.h"

#include <algorithm>
#include <cerrno>

namespace velm {

namespace {

// A disk that has no room for a file, or cannot be written at all, refuses
// it whole: the file waits for the next disk.
bool no_room(int error) { return error == ENOSPC || error == EDQUOT; }
bool refuses(int error) { return no_room(error) || error == EROFS; }

// One copy as the user sees it go, from its start to its end, whatever the outcome.
class WatchedCopy {
 public:
  WatchedCopy(Report& report, std::string_view name, std::uint64_t bytes) : report_(report) {
    report_.copy_begins(name, bytes);
  }
  ~WatchedCopy() { report_.copy_ends(); }
  WatchedCopy(const WatchedCopy&) = delete;
  WatchedCopy& operator=(const WatchedCopy&) = delete;

 private:
  Report& report_;
};

}  // namespace

FilledDisk DiskFill::fill(std::int64_t number, Room room) {
  facts_ = drive_.facts();
  disk_ = FilledDisk{};
  files_here_.clear();  // keeps its buckets for the next disk
  folders_here_.clear();
  picker_.start_disk();
  if (picker_.counts_folders()) {
    forget_folders();
    tell_folders(DiskPath{}, 0);
    if (!facts_.was_blank) {
      tell_existing_folders();
    }
  }
  while (const std::optional<std::size_t> row = picker_.next(room)) {
    const DiskPath path = sources_.disk_path(*row);
    const std::string source = sources_.source_path(*row);
    const Outcome outcome = put_file(*row, path, source, number, room);
    if (!settle(*row, outcome, path, source)) {
      break;
    }
    const bool disk_unchanged =
        outcome.fate == Fate::passed_over || outcome.fate == Fate::not_replaced;
    if (!disk_unchanged && !refresh(room, path)) {
      break;
    }
  }
  disk_.unused = unused_bytes(room);
  return disk_;
}

bool DiskFill::clashes(std::size_t row, const PathKeys& keys, bool& copied_before) const {
  // A folder's key ends in '/', which keeps it apart from the key of a file
  // of the same name; the clash is between the two.
  for (const std::string& folder : keys.folders) {
    if (files_here_.count(folder.substr(0, folder.size() - 1)) != 0) {
      return true;  // a folder of its path where this run put a file
    }
  }
  if (keys.name.empty()) {
    return false;
  }
  if (folders_here_.count(keys.name + '/') != 0) {
    return true;  // a file where this run put a folder
  }
  const auto copied = files_here_.find(keys.name);
  copied_before = copied != files_here_.end();
  return copied_before && !(copied->second == table_.identities[row]);
}

DiskFill::Outcome DiskFill::put_file(std::size_t row, const DiskPath& path,
                                     const std::string& source, std::int64_t number, Room& room) {
  const Status named = sources_.named(row);
  first_made_ = 0;
  bool copied_before = false;
  // Another file of this run at the same path on this disk would be replaced
  // by it: this one waits for a later disk.
  if (named && clashes(row, drive_.path_keys(path), copied_before)) {
    return {.fate = Fate::passed_over};
  }
  // The disk's records begin with the first file it is asked to take.
  if (!disk_.header_written) {
    report_.log_disk_header(number);
    disk_.header_written = true;
  }
  report_.copying(source, letter_);
  const std::string name = sources_.log_name(row);
  // A file that was on the disk before and must not be replaced stays; this
  // one waits for a later disk.
  if (named && !copied_before) {
    if (const Status may = drive_.may_replace(path); !may) {
      return {.fate = Fate::not_replaced, .error = may.error()};
    }
  }
  // Only a disk that has taken something, or had something on it, can be
  // too full: a blank disk that refuses a file fails the copy as before, so
  // a file that can never be copied cannot keep a run going.
  const bool may_refuse = !facts_.was_blank || disk_.took_files;
  const auto failed = [&](int error) {
    if (const Status usable = drive_.disk_usable(); !usable) {
      return Outcome{.fate = Fate::disk_lost, .error = usable.error()};
    }
    if (may_refuse && refuses(error)) {
      return Outcome{.fate = Fate::no_room, .error = error};
    }
    return Outcome{.fate = error == source_changed ? Fate::changed : Fate::copy_failed,
                   .error = error,
                   .name = name};
  };
  if (!path.folders.empty()) {
    const Result<std::size_t> made = drive_.make_folders(path);
    if (!made) {
      return failed(made.error());
    }
    first_made_ = *made;
    put_folder_lines(path, *made, room);
    if (const Status usable = drive_.disk_usable(); !usable) {
      return {.fate = Fate::disk_lost, .error = usable.error()};
    }
  }
  if (sources_.is_folder(row)) {
    return {.fate = Fate::copied, .name = name};
  }
  const Description& description = table_.descriptions[row];
  bool appended = false;
  int refusal = 0;
  int description_error = 0;
  if (description.description_length != 0) {
    // Counted whether or not the entry is taken.
    room.description_bytes += description.description_length;
    const Status append = drive_.append_entry(path.holder(), description.description);
    appended = append.ok();
    if (const Status usable = drive_.disk_usable(); !usable) {
      return {.fate = Fate::disk_lost, .error = usable.error()};
    }
    if (!append && may_refuse && no_room(append.error())) {
      refusal = append.error();
    } else if (!append) {
      description_error = append.error();
    }
  }
  Status copied = refusal != 0 ? Status(fail(refusal)) : named;
  if (copied && refusal == 0) {
    const WatchedCopy watched(report_, path.name, table_.bytes[row]);
    SourceFile file{source, table_.bytes[row], table_.identities[row], table_.modified[row]};
    if (const RowPiece* piece = sources_.piece(row)) {
      file.bytes = piece->file_bytes;
      file.offset = piece->offset;
      file.piece_bytes = piece->bytes;
    }
    copied = drive_.copy_in(file, path);
  }
  if (!copied) {
    const Outcome outcome = failed(copied.error());
    // Nothing of a file that is not on the disk stays there, its entry
    // neither; only a copy that failed for good leaves its entry.
    if (appended && outcome.fate != Fate::copy_failed && outcome.fate != Fate::disk_lost) {
      (void)drive_.take_back_entry();
    }
    return outcome;
  }
  return {.fate = Fate::copied, .name = name, .description_error = description_error};
}

void DiskFill::put_folder_lines(const DiskPath& path, std::size_t first_made, Room& room) {
  for (std::size_t i = first_made; i < path.folders.size(); ++i) {
    const std::string_view line = sources_.folder_line(path.folders[i].tree_folder);
    if (line.empty()) {
      continue;
    }
    room.description_bytes += static_cast<std::int64_t>(line.size()) + 1;
    const DiskPath parent{
        {path.folders.begin(), path.folders.begin() + static_cast<std::ptrdiff_t>(i)}, {}};
    if (const Status put = drive_.append_entry(parent, line); !put) {
      if (!drive_.disk_usable()) {
        return;
      }
      report_.description_not_written(sources_.folder_source_path(path.folders[i].tree_folder),
                                      put.error());
      ++counts_.descriptions_lost;
    }
  }
}

bool DiskFill::settle(std::size_t row, const Outcome& outcome, const DiskPath& path,
                      const std::string& source) {
  switch (outcome.fate) {
    case Fate::passed_over:
      picker_.pass_over(row);
      return true;
    case Fate::not_replaced:
      report_.cannot_replace(source, outcome.error);
      picker_.pass_over(row);
      return true;
    case Fate::no_room:
      report_.no_room(source, outcome.error);
      // A run with -r goes on with the next pick: a file that needs a folder
      // less may still go onto this disk.
      if (picker_.counts_folders()) {
        picker_.pass_over(row);
        return true;
      }
      return false;
    case Fate::disk_lost:
      report_.not_ready(letter_, drive_name_, outcome.error);
      disk_.lost = true;
      return false;
    case Fate::changed:
      picker_.place(row);
      report_.source_changed(source, outcome.name);
      ++counts_.failed_copies;
      return true;
    case Fate::copy_failed:
      picker_.place(row);
      report_.copy_failed(outcome.name, outcome.error);
      ++counts_.failed_copies;
      return true;
    case Fate::copied:
      break;
  }
  picker_.place(row);
  if (outcome.description_error != 0) {
    report_.description_not_written(source, outcome.description_error);
    ++counts_.descriptions_lost;
  }
  report_.copied(source, outcome.name);
  disk_.took_files = true;
  ++disk_.copies;
  if (sources_.named(row)) {
    // A FAT disk keys a file by its entry, which an alias of it finds too.
    const PathKeys keys = drive_.path_keys(path);
    folders_here_.insert(keys.folders.begin(), keys.folders.end());
    if (!keys.name.empty()) {
      files_here_[keys.name] = table_.identities[row];
    }
  }
  return true;
}

bool DiskFill::refresh(Room& room, const DiskPath& path) {
  const Result<Room> after = drive_.query_room();
  if (!after) {
    // Nothing more goes onto a disk that cannot be queried.
    report_.not_ready(letter_, drive_.mapping(), after.error());
    return false;
  }
  room.free_clusters = after->free_clusters;
  if (picker_.counts_folders()) {
    // A placement changes the folders it made and the parent of the first
    // (when it made none, the folder that holds it); nothing above.
    tell_folders(path, first_made_);
  }
  return true;
}

void DiskFill::tell_folders(const DiskPath& path, std::size_t from) {
  DiskPath folder;
  if (from == 0) {
    picker_.set_folder(root_folder, drive_.folder_room(folder));
  }
  const std::size_t first = from == 0 ? 0 : from - 1;
  folder.folders.assign(path.folders.begin(),
                        path.folders.begin() + static_cast<std::ptrdiff_t>(first));
  for (std::size_t i = first; i < path.folders.size(); ++i) {
    folder.folders.push_back(path.folders[i]);
    tell_folder(path.folders[i].tree_folder, drive_.folder_room(folder));
  }
}

void DiskFill::tell_folder(std::uint32_t folder, const FolderRoom& room) {
  picker_.set_folder(folder, room);
  if (room.exists) {
    folders_told_.push_back(folder);
  }
}

void DiskFill::forget_folders() {
  std::sort(folders_told_.begin(), folders_told_.end());
  folders_told_.erase(std::unique(folders_told_.begin(), folders_told_.end()), folders_told_.end());
  for (const std::uint32_t folder : folders_told_) {
    picker_.set_folder(folder, FolderRoom{});
  }
  folders_told_.clear();
}

void DiskFill::tell_existing_folders() {
  // Parents first: a folder can stand on the disk only where its parent does.
  for (std::uint32_t folder = 1; folder < sources_.chart.size(); ++folder) {
    const FolderRoom room = drive_.folder_room(sources_.folder_path(folder));
    if (room.exists) {
      tell_folder(folder, room);
    }
  }
}

}  // namespace velm
