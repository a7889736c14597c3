#include "fill/disk_loop.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include "fill/disk_fill.h"
#include "fill/picker.h"
#include "fill/series_continue.h"
#include "os/keys.h"

namespace velm {

namespace {

constexpr int exit_success = 0;
constexpr int exit_failure = 1;
const std::vector<std::size_t> no_rows;

class DiskLoop {
 public:
  DiskLoop(Sources& sources, Drive& drive, const LoopSettings& settings, Console& keys,
           Report& report, OpenFiles* files)
      : table_(sources.table),
        sources_(sources),
        sources_to_keep_(sources),
        picker_(sources, settings.together ? std::optional<BlankDisk>(blank_disk_of_format(
                                                 settings.format_kb, settings.labelled))
                                           : std::nullopt),
        drive_(drive),
        settings_(settings),
        keys_(keys),
        report_(report),
        fill_(sources, picker_, settings.letter, report, counts_) {
    if (settings.verify && files != nullptr) {
      fill_.verify_with(*files);
      report_.hold_records();
    }
  }

  int run();

 private:
  // Disk `number` loaded and its room, or the errno of a drive that is not ready.
  Result<Room> load(std::int64_t number);
  // The disk `number` in the drive and ready, or nullopt when the run stops
  // at its prompt.
  std::optional<Room> wait_for_disk(std::int64_t number);
  void disk_done(std::uint64_t unused);
  // The run ends at a disk of a series: one that cannot be loaded, or a blank
  // one of the run's format that takes nothing. The files still waiting
  // count as not copied.
  int end_series(bool fits_on_no_disk);
  int finish_run();
  // What the not-ready line names: the image of a series disk, else the mapping.
  std::string drive_name();

  FileTable& table_;
  const Sources& sources_;
  Sources& sources_to_keep_;
  Picker picker_;
  Drive& drive_;
  const LoopSettings& settings_;
  Console& keys_;
  Report& report_;
  RunCounts counts_;
  DiskFill fill_;

  // Unused bytes of the disks finished, the last one apart.
  std::uint64_t unused_before_last_ = 0;
  std::uint64_t last_unused_ = 0;
  std::int64_t disks_taking_files_ = 0;
  bool disk_unfinished_ = false;  // a disk whose writes could not be made safe
  bool series_ended_ = false;
  bool label_not_formed_ = false;  // a disk made without the label the run gives its disks
  // False when the run ends at a disk that never loaded, or at a blank one it gave up.
  bool last_disk_loaded_ = true;
  DiskArrival arrival_;
  std::unique_ptr<Disk> disk_;  // the disk in the drive
  KeptRows kept_;               // what the images of a continued series keep
};

int DiskLoop::run() {
  drive_.report_copies_to(report_.copy_progress());
  if (!settings_.continued_images.empty()) {
    kept_ = keep_what_the_series_holds(sources_to_keep_, picker_, drive_,
                                       settings_.continued_images, report_);
  }
  report_.starting_copy(picker_.waiting());
  std::int64_t number = 0;
  do {
    ++number;
    if (number > 1) {
      report_.disk_finished(last_unused_, picker_.waiting());
    }
    arrival_ = drive_.arrival(number);
    std::optional<Room> ready;
    if (arrival_.kind == DiskArrival::inserted_by_user) {
      ready = wait_for_disk(number);
      if (!ready) {
        return exit_failure;
      }
    } else {
      report_.disk_named(number, arrival_);
      Result<Room> loaded = load(number);
      if (!loaded) {
        report_.not_ready(settings_.letter, drive_name(), loaded.error());
        last_disk_loaded_ = false;
        return end_series(false);
      }
      ready = *loaded;
    }
    if (const DiskFacts& came = disk_->facts(); !came.label_not_formed.empty()) {
      report_.label_not_formed(number, came.label_not_formed);
      label_not_formed_ = true;
    }
    if (disk_->facts().keeps_own_label) {
      report_.label_kept(drive_name());
    }
    fill_.set_drive_name(drive_name());
    const auto kept = kept_.find(number);
    const FilledDisk disk =
        fill_.fill(number, *disk_, *ready, kept == kept_.end() ? no_rows : kept->second);
    const DiskFacts facts = disk_->facts();
    // A blank disk of the run's own format on which nothing was even tried:
    // the files left fit on no disk of the series.
    if (!disk.header_written && arrival_.kind != DiskArrival::inserted_by_user && facts.was_blank &&
        facts.of_run_format && picker_.waiting() != 0) {
      // Given up and removed: no disk of the run, so no unused space of its own is shown.
      last_disk_loaded_ = false;
      return end_series(true);
    }
    if (!disk.header_written) {
      report_.log_disk_header(number);
    }
    // Read back, the disk's records go out (a run that does not read back wrote them as they
    // came).
    report_.release_records();
    disk_done(disk.unused);
    disks_taking_files_ += disk.took_files ? 1 : 0;
    // A disk whose image failed before it took anything is given up like one made for nothing.
    // An image another program wrote meanwhile (ESTALE) is its too: it stays.
    const bool given_up = disk.lost && !disk.took_files && disk.lost_error != ESTALE;
    const Status finished = given_up ? disk_->discard() : disk_->finish();
    disk_.reset();
    if (!finished) {
      // The copies may not have reached the disk: none of them counts as done. The loss that
      // is the reason was told already.
      if (!disk.lost || finished.error() != disk.lost_error) {
        report_.not_ready(settings_.letter, drive_name(), finished.error());
      }
      counts_.failed_copies += disk.copies;
      disk_unfinished_ = true;
    }
    report_.disk_left(number, finished.ok());
    // Where an image's file system has failed, the next image of a series would fail alike.
    if (disk.lost && arrival_.kind != DiskArrival::inserted_by_user && picker_.waiting() != 0) {
      counts_.failed_copies += picker_.waiting();
      series_ended_ = true;
      return finish_run();
    }
  } while (picker_.waiting() != 0);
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
    Result<Room> room = load(number);
    if (room) {
      return *room;
    }
    report_.not_ready(settings_.letter, drive_name(), room.error());
  }
}

Result<Room> DiskLoop::load(std::int64_t number) {
  disk_.reset();
  Result<std::unique_ptr<Disk>> loaded = drive_.load(number, sources_.chart);
  if (!loaded) {
    return fail(loaded.error());
  }
  Result<Room> room = (*loaded)->room();
  if (room) {
    disk_ = std::move(*loaded);
  }
  return room;
}

void DiskLoop::disk_done(std::uint64_t unused) {
  unused_before_last_ += last_unused_;
  last_unused_ = unused;
}

int DiskLoop::end_series(bool fits_on_no_disk) {
  if (fits_on_no_disk) {
    for (std::size_t row = 0; row < table_.rows(); ++row) {
      if (table_.is_waiting(row)) {
        report_.fits_on_no_disk(sources_.shown_source(row), settings_.format_kb);
      }
    }
  }
  // A disk that takes nothing is given up; the drive says itself when that
  // fails, and the run fails anyway.
  if (disk_) {
    (void)disk_->discard();
    disk_.reset();
  }
  counts_.failed_copies += picker_.waiting();
  series_ended_ = true;
  return finish_run();
}

int DiskLoop::finish_run() {
  report_.summary(last_unused_, unused_before_last_, counts_.failed_copies, disks_taking_files_,
                  last_disk_loaded_);
  const bool complete = counts_.failed_copies == 0 && counts_.descriptions_lost == 0 &&
                        counts_.unverified == 0 && !disk_unfinished_ && !series_ended_ &&
                        !label_not_formed_;
  return complete && !report_.log_failed() && !report_.lists_failed() ? exit_success : exit_failure;
}

std::string DiskLoop::drive_name() {
  return arrival_.kind == DiskArrival::series_image ? arrival_.image : drive_.mapping();
}

}  // namespace

int run_disk_loop(Sources& sources, Drive& drive, const LoopSettings& settings, Console& keys,
                  Report& report, OpenFiles* files) {
  return DiskLoop(sources, drive, settings, keys, report, files).run();
}

}  // namespace velm
