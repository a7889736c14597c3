// What the disk loop tells the user and the copy log, one function per event.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drives/drive.h"
#include "os/platform.h"
#include "report/copy_log.h"
#include "report/disk_lists.h"
#include "report/progress_line.h"

namespace velm {

class Report {
 public:
  // A planned run says what it would copy, never that it copied. Without
  // lists, no list is written; without a progress line, no copy shows its
  // progress.
  Report(Console& console, CopyLog& log, bool planned = false, DiskLists* lists = nullptr,
         ProgressLine* progress = nullptr)
      : console_(console), log_(log), planned_(planned), lists_(lists), progress_(progress) {}

  // Quiet (-q): only the warnings, the prompts, one line per disk and the
  // totals; `image` is the drive's one image, which that line names ("" for
  // none). The log and the lists are as ever.
  void set_quiet(std::string image);
  // Said once, after the first not-ready line: how to name a drive.
  void set_not_ready_hint(std::string hint) { not_ready_hint_ = std::move(hint); }

  // A run that reads each disk back (--verify): from now on the log's records and the list of
  // each disk wait until its copies are read back, then go out by release_records.
  void hold_records() { holding_ = true; }
  // A copy that read back different from its source (error 0) or could not be read back: its
  // record of this disk taken back, for good (then marked as not copied) or for a later disk.
  void read_back_failed(std::string_view source, std::string_view name, int error, bool for_good);
  // A copy whose source changed since it was copied: marked as not copied.
  void changed_since_copied(std::string_view source, std::string_view name);
  // The records held of the disk go into the log and its list, in their order.
  void release_records();

  // An image of a series that a continued run found there: what it keeps of the set.
  void disk_continued(std::int64_t disk_number, std::string_view image, std::int64_t kept,
                      std::int64_t taken_off);

  void starting_copy(std::int64_t files);
  // Before the next disk: what the last one left unused.
  void disk_finished(std::uint64_t unused, std::int64_t remaining);
  void asking_for_disk(char letter);
  // A disk the drive names itself has come.
  void disk_named(std::int64_t disk_number, const DiskArrival& arrival);
  // An image that was there before has come: with --label, said once that it keeps its label.
  void label_kept(std::string_view image);
  void stopped_by_user();
  void no_key();
  void not_ready(char letter, std::string_view mapping, int error);
  // Writes the log's header record of the disk.
  void log_disk_header(std::int64_t disk_number);
  void copying(std::string_view source, char letter);
  // The copy of the file named `name` on the disk, `bytes` long, begins or has ended; what the
  // drive tells of it goes to copy_progress().
  void copy_begins(std::string_view name, std::uint64_t bytes);
  void copy_ends();
  CopyProgress& copy_progress();
  // The source is on the disk as `name`: its log record and its line in the disk's list.
  void copied(std::string_view source, std::string_view name);
  void copy_failed(std::string_view name, int error);
  void no_room(std::string_view source, int error);
  // The disk holds a file of the source's name that must not be replaced.
  void cannot_replace(std::string_view source, int error);
  // The source, named `name` on the disk, is not as it was measured: not copied.
  void source_changed(std::string_view source, std::string_view name);
  // The source was copied, but the disk's list did not take its entry.
  void description_not_written(std::string_view source, int error);
  void fits_on_no_disk(std::string_view source, unsigned format_kb);
  // Disk `disk_number` was made without a volume label: `label` is what its number formed.
  void label_not_formed(std::int64_t disk_number, std::string_view label);
  // The last disk's unused space is said only of a disk that loaded.
  void summary(std::uint64_t last_unused, std::uint64_t total_before_last,
               std::int64_t failed_copies, std::int64_t disks_taking_files,
               bool last_disk_loaded = true);
  // The disk has left the drive: its list is written when its copies count, else it has none.
  void disk_left(std::int64_t disk_number, bool copies_count);
  // True once a log record could not be written.
  bool log_failed() const { return log_.failure() != 0; }
  // True once a disk's list could not be written.
  bool lists_failed() const { return lists_failed_; }

 private:
  // Says once, at the first record that failed, that the log cannot be written.
  void check_log();
  // A record of the log, with what the disk's list takes of it.
  struct Record {
    enum Kind { header, copied, not_copied };
    Kind kind = header;
    std::int64_t disk_number = 0;
    std::string name = {};    // on the disk
    std::string source = {};  // of a copy
    std::uint64_t bytes = 0;
  };
  // Writes it, or holds it while records are held.
  void record(Record record);
  void write(const Record& record);
  // The last held copy of that name; nullptr when there is none.
  Record* held_copy(std::string_view name);

  // What the user is shown, quiet or not.
  void say(const std::string& text) const { console_.write_console(text); }
  // What a quiet run leaves out.
  void tell(const std::string& text) const;

  Console& console_;
  CopyLog& log_;
  bool planned_;
  DiskLists* lists_;
  ProgressLine* progress_;
  bool log_failure_told_ = false;
  bool lists_failed_ = false;
  bool label_kept_told_ = false;
  std::string not_ready_hint_;  // "" once said, or when there is none

  // A quiet run: the disk's line, and the copy line held back until a
  // warning that does not name the file needs it.
  bool quiet_ = false;
  std::string quiet_image_;     // the drive's one image
  std::string disk_image_;      // the image of the disk now in the drive
  std::string held_copy_line_;  // of the copy now being made
  std::int64_t disk_files_ = 0;
  std::uint64_t disk_bytes_ = 0;
  std::uint64_t copy_bytes_ = 0;  // of the copy now being made

  bool holding_ = false;
  std::vector<Record> held_;
};

}  // namespace velm
