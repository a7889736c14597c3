#include "driver/disk_loop.h"

#include <cerrno>
#include <optional>
#include <string>
#include <unordered_map>

#include "names/full_name.h"
#include "names/paths.h"
#include "os/keys.h"
#include "packing/packing_plan.h"
#include "packing/selection.h"

namespace velm {

namespace {

constexpr int exit_success = 0;
constexpr int exit_failure = 1;

// A disk that has no room for a file, or cannot be written at all, refuses
// it whole: the file waits for the next disk.
bool no_room(int error) { return error == ENOSPC || error == EDQUOT; }
bool refuses(int error) { return no_room(error) || error == EROFS; }

// What became of a file the rule picked.
enum class Fate {
  copied,
  copy_failed,   // for good: the file is not tried again
  changed,       // the source is not as measured: a failed copy, and nothing of it on the disk
  no_room,       // refused by the disk: it waits for the next one, and this disk is done
  passed_over,   // another file of this run has its name on this disk: it waits for the next
  not_replaced,  // the disk's file of that name must not be replaced: it waits for the next
  disk_lost,     // what holds the disk failed (its file system full): it waits, the disk is done
};

struct Outcome {
  Fate fate = Fate::copied;
  int error = 0;              // of a failed or refused copy, or of the failure of the disk
  std::string name = {};      // the file's name on the disk
  std::string key = {};       // under which the disk found that name before the copy
  int description_error = 0;  // of a description entry that the disk's list did not take
};

struct DiskName {
  Status named;      // whether the name on the disk could be formed
  std::string name;  // the file's name on the disk
};

// The source's name on the disk: the base name and extension of its full
// name, or of the path word itself when no full name can be formed.
DiskName disk_name_of(const std::string& working_directory, const std::string& source) {
  Result<std::string> full = full_name(working_directory, source);
  if (!full) {
    return {fail(full.error()), file_name_of(source)};
  }
  return {{}, file_name_of(*full)};
}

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

class DiskLoop {
 public:
  DiskLoop(FileTable& table, Drive& drive, const LoopSettings& settings, Console& keys,
           Report& report)
      : table_(table),
        drive_(drive),
        settings_(settings),
        keys_(keys),
        report_(report),
        plan_(table) {}

  int run();

 private:
  // The disk `number` in the drive and ready, or nullopt when the run stops
  // at its prompt.
  std::optional<Room> wait_for_disk(std::int64_t number);
  // Fills the disk until nothing more goes on it.
  void fill_disk(std::int64_t number, Room& room);
  // Does what the rule decided for the row: its entry and its copy.
  Outcome put_file(std::size_t row, std::int64_t number, Room& room);
  // Reports what became of the row and counts it; false when the disk takes
  // nothing more.
  bool settle(std::size_t row, const Outcome& outcome);
  // The free clusters after a copy; false when the disk cannot be queried.
  bool refresh_room(Room& room);
  void disk_done(std::uint64_t unused);
  // The run ends at a disk of a series: one that cannot be loaded, a blank
  // one of the run's format that takes nothing, or one whose image failed.
  // The files still waiting count as not copied.
  int end_series(bool fits_on_no_disk);
  int finish_run();
  // What the not-ready line names: the image of a series disk, else the mapping.
  std::string drive_name();

  FileTable& table_;
  Drive& drive_;
  const LoopSettings& settings_;
  Console& keys_;
  Report& report_;
  PackingPlan plan_;

  // Unused bytes of the disks finished, the last one apart.
  std::uint64_t unused_before_last_ = 0;
  std::uint64_t last_unused_ = 0;
  std::int64_t failed_copies_ = 0;
  std::int64_t disks_taking_files_ = 0;
  std::int64_t descriptions_lost_ = 0;  // entries the disks' lists did not take
  bool disk_unfinished_ = false;        // a disk whose writes could not be made safe
  bool series_ended_ = false;
  bool last_disk_loaded_ = true;  // false when the run ends at a disk that never loaded

  // The disk in the drive.
  DiskArrival arrival_;
  DiskFacts facts_;
  bool disk_lost_ = false;
  bool header_written_ = false;
  bool took_files_ = false;
  std::int64_t copies_here_ = 0;
  // The files this run copied onto the disk, by the key the disk finds their name under.
  std::unordered_map<std::string, FileIdentity> copied_here_;
};

int DiskLoop::run() {
  drive_.report_copies_to(report_.copy_progress());
  report_.starting_copy(plan_.waiting());
  std::int64_t number = 0;
  do {
    ++number;
    if (number > 1) {
      report_.disk_finished(last_unused_, plan_.waiting());
    }
    arrival_ = drive_.arrival(number);
    const DiskArrival& arrival = arrival_;
    std::optional<Room> ready;
    if (arrival.kind == DiskArrival::inserted_by_user) {
      ready = wait_for_disk(number);
      if (!ready) {
        return exit_failure;
      }
    } else {
      report_.disk_named(number, arrival);
      Result<Room> loaded = drive_.load_disk(number);
      if (!loaded) {
        report_.not_ready(settings_.letter, drive_name(), loaded.error());
        last_disk_loaded_ = false;
        return end_series(false);
      }
      ready = *loaded;
    }
    facts_ = drive_.facts();
    disk_lost_ = false;
    header_written_ = false;
    took_files_ = false;
    copies_here_ = 0;
    copied_here_.clear();  // keeps its buckets for the next disk
    plan_.start_disk();
    Room room = *ready;
    fill_disk(number, room);
    // A blank disk of the run's own format on which nothing was even tried:
    // the files left fit on no disk of the series.
    if (!header_written_ && arrival.kind != DiskArrival::inserted_by_user && facts_.was_blank &&
        facts_.of_run_format && plan_.waiting() != 0) {
      return end_series(true);
    }
    if (!header_written_) {
      report_.log_disk_header(number);
    }
    disk_done(unused_bytes(room));
    disks_taking_files_ += took_files_ ? 1 : 0;
    // A disk whose image failed before it took anything is given up like one made for nothing.
    const Status finished =
        disk_lost_ && !took_files_ ? drive_.discard_disk() : drive_.finish_disk();
    if (!finished) {
      // The copies may not have reached the disk: none of them counts as done.
      report_.not_ready(settings_.letter, drive_name(), finished.error());
      failed_copies_ += copies_here_;
      disk_unfinished_ = true;
    }
    report_.disk_left(number, finished.ok());
    // Where an image's file system has failed, the next image of a series would fail alike.
    if (disk_lost_ && arrival.kind != DiskArrival::inserted_by_user && plan_.waiting() != 0) {
      failed_copies_ += plan_.waiting();
      series_ended_ = true;
      return finish_run();
    }
  } while (plan_.waiting() != 0);
  return finish_run();
}

std::optional<Room> DiskLoop::wait_for_disk(std::int64_t number) {
  for (;;) {
    report_.asking_for_disk(settings_.letter);
    const int key = keys_.read_key();
    if (key == key_none) {
      report_.no_key();
      return std::nullopt;
    }
    if (key == key_escape) {
      report_.stopped_by_user();
      return std::nullopt;
    }
    Result<Room> room = drive_.load_disk(number);
    if (room) {
      return *room;
    }
    report_.not_ready(settings_.letter, drive_name(), room.error());
  }
}

void DiskLoop::fill_disk(std::int64_t number, Room& room) {
  while (const std::optional<std::size_t> row = plan_.next(room)) {
    const Outcome outcome = put_file(*row, number, room);
    if (!settle(*row, outcome)) {
      return;
    }
    const bool disk_unchanged =
        outcome.fate == Fate::passed_over || outcome.fate == Fate::not_replaced;
    if (!disk_unchanged && !refresh_room(room)) {
      return;
    }
  }
}

Outcome DiskLoop::put_file(std::size_t row, std::int64_t number, Room& room) {
  const std::string& source = table_.paths[row];
  const DiskName target = disk_name_of(settings_.working_directory, source);
  // Another file of this run under the same name on this disk would be
  // replaced by it: this one waits for a later disk.
  std::string key = target.named ? drive_.name_key(target.name) : std::string();
  bool copied_here_before = false;
  if (target.named) {
    const auto copied = copied_here_.find(key);
    if (copied != copied_here_.end() && !(copied->second == table_.identities[row])) {
      return {.fate = Fate::passed_over};
    }
    copied_here_before = copied != copied_here_.end();
  }
  // The disk's records begin with the first file it is asked to take.
  if (!header_written_) {
    report_.log_disk_header(number);
    header_written_ = true;
  }
  report_.copying(source, settings_.letter);
  // A file that was on the disk before and must not be replaced stays; this
  // one waits for a later disk.
  if (target.named && !copied_here_before) {
    if (const Status may = drive_.may_replace(target.name); !may) {
      return {.fate = Fate::not_replaced, .error = may.error()};
    }
  }
  // Only a disk that has taken something, or had something on it, can be
  // too full: a blank disk that refuses a file fails the copy as before, so
  // a file that can never be copied cannot keep a run going.
  const bool may_refuse = !facts_.was_blank || took_files_;
  const Description& description = table_.descriptions[row];
  bool appended = false;
  int refusal = 0;
  int description_error = 0;
  if (description.description_length != 0) {
    // Counted whether or not the entry is taken.
    room.description_bytes += description.description_length;
    const Status append = drive_.append_entry(description.description);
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
  Status copied = refusal != 0 ? Status(fail(refusal)) : target.named;
  if (copied && refusal == 0) {
    const WatchedCopy watched(report_, target.name, table_.bytes[row]);
    copied = drive_.copy_in(
        {source, table_.bytes[row], table_.identities[row], table_.modified[row]}, target.name);
  }
  if (!copied) {
    if (const Status usable = drive_.disk_usable(); !usable) {
      return {.fate = Fate::disk_lost, .error = usable.error()};
    }
    const bool refused = may_refuse && refuses(copied.error());
    // Nothing of a file that is not on the disk stays there, its entry
    // neither; only a copy that failed for good leaves its entry.
    if (appended && (refused || copied.error() == source_changed)) {
      (void)drive_.take_back_entry();
    }
    if (refused) {
      return {.fate = Fate::no_room, .error = copied.error()};
    }
    return {.fate = copied.error() == source_changed ? Fate::changed : Fate::copy_failed,
            .error = copied.error(),
            .name = target.name};
  }
  return {.fate = Fate::copied,
          .name = target.name,
          .key = std::move(key),
          .description_error = description_error};
}

bool DiskLoop::settle(std::size_t row, const Outcome& outcome) {
  switch (outcome.fate) {
    case Fate::passed_over:
      plan_.pass_over(row);
      return true;
    case Fate::not_replaced:
      report_.cannot_replace(table_.paths[row], outcome.error);
      plan_.pass_over(row);
      return true;
    case Fate::no_room:
      report_.no_room(table_.paths[row], outcome.error);
      return false;
    case Fate::disk_lost:
      report_.not_ready(settings_.letter, drive_name(), outcome.error);
      disk_lost_ = true;
      return false;
    case Fate::changed:
      plan_.place(row);
      report_.source_changed(table_.paths[row], outcome.name);
      ++failed_copies_;
      return true;
    case Fate::copy_failed:
      plan_.place(row);
      report_.copy_failed(outcome.name, outcome.error);
      ++failed_copies_;
      return true;
    case Fate::copied:
      break;
  }
  plan_.place(row);
  if (outcome.description_error != 0) {
    report_.description_not_written(table_.paths[row], outcome.description_error);
    ++descriptions_lost_;
  }
  report_.copied(table_.paths[row], outcome.name);
  took_files_ = true;
  ++copies_here_;
  copied_here_[facts_.keys_change_when_written ? drive_.name_key(outcome.name) : outcome.key] =
      table_.identities[row];
  return true;
}

bool DiskLoop::refresh_room(Room& room) {
  const Result<Room> after = drive_.query_room();
  if (!after) {
    // Nothing more goes onto a disk that cannot be queried.
    report_.not_ready(settings_.letter, drive_.mapping(), after.error());
    return false;
  }
  room.free_clusters = after->free_clusters;
  return true;
}

void DiskLoop::disk_done(std::uint64_t unused) {
  unused_before_last_ += last_unused_;
  last_unused_ = unused;
}

int DiskLoop::end_series(bool fits_on_no_disk) {
  if (fits_on_no_disk) {
    for (std::size_t row = 0; row < table_.rows(); ++row) {
      if (table_.is_waiting(row)) {
        report_.fits_on_no_disk(table_.paths[row], settings_.format_kb);
      }
    }
  }
  // A disk that takes nothing is given up; the drive says itself when that
  // fails, and the run fails anyway.
  (void)drive_.discard_disk();
  failed_copies_ += plan_.waiting();
  series_ended_ = true;
  return finish_run();
}

int DiskLoop::finish_run() {
  report_.summary(last_unused_, unused_before_last_, failed_copies_, disks_taking_files_,
                  last_disk_loaded_);
  const bool complete =
      failed_copies_ == 0 && descriptions_lost_ == 0 && !disk_unfinished_ && !series_ended_;
  return complete && !report_.log_failed() && !report_.lists_failed() ? exit_success : exit_failure;
}

std::string DiskLoop::drive_name() {
  return arrival_.kind == DiskArrival::series_image ? arrival_.image : drive_.mapping();
}

}  // namespace

int run_disk_loop(FileTable& table, Drive& drive, const LoopSettings& settings, Console& keys,
                  Report& report) {
  return DiskLoop(table, drive, settings, keys, report).run();
}

}  // namespace velm
