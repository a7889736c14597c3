#include "fill/disk_fill.h"

#include <algorithm>
#include <cerrno>

namespace velm {

namespace {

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

FilledDisk DiskFill::fill(std::int64_t number, Disk& disk, Room room,
                          const std::vector<std::size_t>& kept) {
  disk_ = &disk;
  filled_ = FilledDisk{};
  files_here_.clear();  // keeps its buckets for the next disk
  folders_here_.clear();
  claimed_.clear();
  copies_.clear();
  keep(kept);
  picker_.start_disk();
  if (picker_.counts_folders()) {
    forget_folders();
    tell_folders(root_folder, 0);
    if (!disk.facts().was_blank) {
      tell_existing_folders();
    }
  }
  while (const std::optional<std::size_t> row = picker_.next(room)) {
    Place place = disk.place(sources_.disk_folder(*row), sources_.disk_name(*row));
    const std::string source = sources_.shown_source(*row);
    const Outcome outcome = put_file(*row, place, source, number, room);
    if (!settle(*row, outcome, place, source)) {
      break;
    }
    const bool disk_unchanged =
        outcome.fate == Fate::passed_over || outcome.fate == Fate::not_replaced;
    if (!disk_unchanged && !refresh(room, place.folder)) {
      break;
    }
  }
  if (verify_files_ != nullptr && !filled_.lost) {
    verify_copies(room);
  }
  filled_.unused = unused_bytes(room);
  disk_ = nullptr;
  return filled_;
}

void DiskFill::keep(const std::vector<std::size_t>& kept) {
  for (const std::size_t row : kept) {
    Place place = disk_->place(sources_.disk_folder(row), sources_.disk_name(row));
    const std::vector<std::uint32_t> chain = chart_chain(sources_.chart, place.folder);
    for (std::size_t i = 0; i < place.chain.size(); ++i) {
      folders_here_.insert(place.chain[i].id);
      claimed_.emplace(place.chain[i].id, chain[i]);
    }
    if (!place.name.empty()) {
      files_here_[place.target.key] = table_.identities[row];
    }
  }
}

DiskFill::Outcome DiskFill::fate_of(const DiskOutcome& outcome, bool may_refuse,
                                    const std::string& name) {
  switch (outcome.kind) {
    case DiskOutcome::done:
      return {.fate = Fate::copied, .name = name};
    case DiskOutcome::disk_lost:
      return {.fate = Fate::disk_lost, .error = outcome.error};
    case DiskOutcome::not_replaceable:
      return {.fate = Fate::not_replaced, .error = outcome.error};
    case DiskOutcome::no_room:
    case DiskOutcome::write_protected:
      // Only a disk that has taken something, or had something on it, can be
      // too full: a blank disk that refuses a file fails the copy as before, so
      // a file that can never be copied cannot keep a run going.
      if (may_refuse) {
        return {.fate = Fate::no_room, .error = outcome.error};
      }
      break;
    case DiskOutcome::source_changed:
      return {.fate = Fate::changed, .error = outcome.error, .name = name};
    case DiskOutcome::failed:
      break;
  }
  return {.fate = Fate::copy_failed, .error = outcome.error, .name = name};
}

bool DiskFill::clashes(std::size_t row, const Place& place, bool& copied_before) const {
  const std::vector<std::uint32_t> chain = chart_chain(sources_.chart, place.folder);
  for (std::size_t i = 0; i < place.chain.size(); ++i) {
    const Found& folder = place.chain[i];
    if (folder.kind == Found::file && files_here_.count(folder.key) != 0) {
      return true;  // a folder of its path where this run put a file
    }
    if (folder.kind == Found::folder) {
      const auto claim = claimed_.find(folder.id);
      if (claim != claimed_.end() && claim->second != chain[i]) {
        return true;  // the folder of another folder of the run
      }
    }
  }
  if (place.name.empty()) {
    return false;
  }
  if (place.target.kind == Found::folder && folders_here_.count(place.target.id) != 0) {
    return true;  // a file where this run put a folder
  }
  const auto copied = files_here_.find(place.target.key);
  copied_before = copied != files_here_.end();
  return copied_before && !(copied->second == table_.identities[row]);
}

DiskFill::Outcome DiskFill::put_file(std::size_t row, Place& place, const std::string& source,
                                     std::int64_t number, Room& room) {
  const Status named = sources_.named(row);
  first_made_ = 0;
  bool copied_before = false;
  // Another file of this run at the same path on this disk would be replaced
  // by it: this one waits for a later disk.
  if (named && clashes(row, place, copied_before)) {
    return {.fate = Fate::passed_over};
  }
  // The disk's records begin with the first file it is asked to take.
  if (!filled_.header_written) {
    report_.log_disk_header(number);
    filled_.header_written = true;
  }
  report_.copying(source, letter_);
  const std::string name = sources_.log_name(row);
  // A file that was on the disk before and must not be replaced stays; this
  // one waits for a later disk.
  if (named && !copied_before && place.target.protected_file) {
    return {.fate = Fate::not_replaced, .error = EACCES};
  }
  const bool may_refuse = !disk_->facts().was_blank || filled_.took_files;
  if (!place.chain.empty()) {
    std::vector<std::uint32_t> made;
    if (const DiskOutcome folders = disk_->make_folders(place, made); !folders.ok()) {
      return fate_of(folders, may_refuse, name);
    }
    // Once one folder of the path is missing, so is every folder below it.
    first_made_ = place.chain.size() - made.size();
    const std::vector<std::uint32_t> chain = chart_chain(sources_.chart, place.folder);
    for (std::size_t i = 0; i < place.chain.size(); ++i) {
      claimed_.emplace(place.chain[i].id, chain[i]);
    }
    if (DiskOutcome lost; !put_folder_lines(made, room, lost)) {
      return fate_of(lost, may_refuse, name);
    }
  }
  if (sources_.is_folder(row)) {
    return {.fate = Fate::copied, .name = name};
  }
  const Description& description = table_.descriptions[row];
  bool appended = false;
  std::optional<DiskOutcome> refusal;
  int description_error = 0;
  if (description.description_length != 0) {
    // Counted whether or not the entry is taken.
    room.description_bytes += description.description_length;
    const DiskOutcome put = disk_->put_line(place.folder, description.description);
    appended = put.ok();
    if (put.kind == DiskOutcome::disk_lost) {
      return fate_of(put, may_refuse, name);
    }
    if (put.kind == DiskOutcome::no_room && may_refuse) {
      refusal = put;
    } else if (!put.ok()) {
      description_error = put.error;
    }
  }
  bool recorded = false;
  DiskOutcome copied = refusal.value_or(
      named ? DiskOutcome{} : DiskOutcome{.kind = DiskOutcome::failed, .error = named.error()});
  if (copied.ok()) {
    const WatchedCopy watched(report_, place.name, table_.bytes[row]);
    const std::string path = sources_.source_path(row);
    const std::string record = sources_.piece_record(row);
    copied = disk_->copy_in(place, sources_.source_file(row, path, record), [&] {
      record_copy(row, place, source, name, description_error);
      recorded = true;
    });
  }
  if (!copied.ok()) {
    const Outcome outcome = fate_of(copied, may_refuse, name);
    // Nothing of a file that is not on the disk stays there, its entry
    // neither; only a copy that failed for good leaves its entry.
    if (appended && outcome.fate != Fate::copy_failed && outcome.fate != Fate::disk_lost) {
      (void)disk_->take_back_line();
    }
    return outcome;
  }
  return {.fate = Fate::copied,
          .name = name,
          .description_error = description_error,
          .recorded = recorded};
}

bool DiskFill::put_folder_lines(const std::vector<std::uint32_t>& made, Room& room,
                                DiskOutcome& lost) {
  for (const std::uint32_t folder : made) {
    const std::string_view line = sources_.folder_line(folder);
    if (line.empty()) {
      continue;
    }
    room.description_bytes += static_cast<std::int64_t>(line.size()) + 1;
    if (const DiskOutcome put = disk_->put_line(sources_.chart[folder].parent, line); !put.ok()) {
      if (put.kind == DiskOutcome::disk_lost) {
        lost = put;
        return false;
      }
      report_.description_not_written(sources_.folder_source_path(folder), put.error);
      ++counts_.descriptions_lost;
    }
  }
  return true;
}

bool DiskFill::settle(std::size_t row, const Outcome& outcome, const Place& place,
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
      filled_.lost = true;
      filled_.lost_error = outcome.error;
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
  if (!outcome.recorded) {
    record_copy(row, place, source, outcome.name, outcome.description_error);
  }
  return true;
}

void DiskFill::record_copy(std::size_t row, const Place& place, const std::string& source,
                           const std::string& name, int description_error) {
  // A copy that is read back counts once it reads back as its source: until then it is only
  // not for another pick of this disk.
  if (verify_files_ != nullptr && !sources_.is_folder(row)) {
    picker_.pass_over(row);
    copies_.emplace_back(row, place);
  } else {
    picker_.place(row);
  }
  if (description_error != 0) {
    report_.description_not_written(source, description_error);
    ++counts_.descriptions_lost;
  }
  report_.copied(source, name);
  filled_.took_files = true;
  ++filled_.copies;
  if (sources_.named(row)) {
    // A FAT disk keys a file by its entry, which an alias of it finds too.
    for (const Found& folder : place.chain) {
      folders_here_.insert(folder.id);
    }
    if (!place.name.empty()) {
      files_here_[place.target.key] = table_.identities[row];
    }
  }
}

bool DiskFill::refresh(Room& room, std::uint32_t folder) {
  const Result<Room> after = disk_->room();
  if (!after) {
    // Nothing more goes onto a disk that cannot be queried.
    report_.not_ready(letter_, drive_name_, after.error());
    return false;
  }
  room.free_clusters = after->free_clusters;
  if (picker_.counts_folders()) {
    // A placement changes the folders it made and the parent of the first
    // (when it made none, the folder that holds it); nothing above.
    tell_folders(folder, first_made_);
  }
  return true;
}

void DiskFill::tell_folders(std::uint32_t folder, std::size_t from) {
  if (from == 0) {
    picker_.set_folder(root_folder, disk_->folder_room(root_folder));
  }
  const std::vector<std::uint32_t> chain = chart_chain(sources_.chart, folder);
  for (std::size_t i = from == 0 ? 0 : from - 1; i < chain.size(); ++i) {
    tell_folder(chain[i], disk_->folder_room(chain[i]));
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
    const FolderRoom room = disk_->folder_room(folder);
    if (room.exists) {
      tell_folder(folder, room);
    }
  }
}

}  // namespace velm
