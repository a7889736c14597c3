// One disk in the drive filled with the files the packing rule picks: what
// is done to each, what became of it, and what the console and the log say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "drives/drive.h"
#include "fill/picker.h"
#include "packing/file_table.h"
#include "packing/room.h"
#include "report/report.h"
#include "sources/sources.h"

namespace velm {

// What the run counts over all its disks.
struct RunCounts {
  std::int64_t failed_copies = 0;
  std::int64_t descriptions_lost = 0;  // entries the disks' lists did not take
  std::int64_t unverified = 0;         // copies that read back different, taken off their disk
};

// What a disk was like once it was done.
struct FilledDisk {
  std::uint64_t unused = 0;  // bytes
  bool header_written = false;
  bool took_files = false;
  bool lost = false;  // what holds the disk failed: nothing more goes onto it
  int lost_error = 0;
  std::int64_t copies = 0;
};

class DiskFill {
 public:
  DiskFill(Sources& sources, Picker& picker, char letter, Report& report, RunCounts& counts)
      : table_(sources.table),
        sources_(sources),
        picker_(picker),
        letter_(letter),
        report_(report),
        counts_(counts) {}

  // Fills disk `number`, loaded with `room` left, until nothing more goes on it; the rows in
  // `kept` are on it from before the run, as this run would have copied them. With verify_with,
  // every copy is then read back: one that reads back different is taken off and waits for the
  // next disk, unless it was the first a blank disk took (it fails then, as a copy does).
  FilledDisk fill(std::int64_t number, Disk& disk, Room room,
                  const std::vector<std::size_t>& kept = {});

  // From now on each disk is read back once filled, its sources read through `files`.
  void verify_with(OpenFiles& files) { verify_files_ = &files; }

  // What the not-ready line names for the disk in the drive.
  void set_drive_name(std::string name) { drive_name_ = std::move(name); }

 private:
  // What became of a file the rule picked.
  enum class Fate {
    copied,
    copy_failed,   // for good: the file is not tried again
    changed,       // the source is not as measured: a failed copy, and nothing of it on the disk
    no_room,       // refused by the disk: it waits for the next one (a run with -r goes on)
    passed_over,   // another file of this run has its name on this disk: it waits for the next
    not_replaced,  // the disk's file of that name must not be replaced: it waits for the next
    disk_lost,     // what holds the disk failed (its file system full): it waits, the disk is done
  };

  struct Outcome {
    Fate fate = Fate::copied;
    int error = 0;              // of a failed or refused copy, or of the failure of the disk
    std::string name = {};      // the file's path on the disk, as the log names it
    int description_error = 0;  // of a description entry that the disk's list did not take
    bool recorded = false;      // a copy told and counted as it landed
  };

  // The rows on the disk from before: what this run would have copied, told as its own.
  void keep(const std::vector<std::size_t>& kept);
  // Reads the disk's copies back (disk_verify.cpp); the room as it is afterwards.
  void verify_copies(Room& room);
  // Does what the rule decided for the row: its folders, the entries, its copy.
  Outcome put_file(std::size_t row, Place& place, const std::string& source, std::int64_t number,
                   Room& room);
  // What a change the disk refused or failed means for the file, the one place the disk's
  // outcomes are read: `may_refuse` when the disk may be too full for it.
  static Outcome fate_of(const DiskOutcome& outcome, bool may_refuse, const std::string& name);
  // The same-name rule: another file of this run has the path on this disk,
  // or a folder stands where a file would, or the other way round.
  bool clashes(std::size_t row, const Place& place, bool& copied_before) const;
  // Puts the lines of the folders this placement made into their parents' lists; false when
  // the disk was lost meanwhile, with its outcome in `lost`.
  bool put_folder_lines(const std::vector<std::uint32_t>& made, Room& room, DiskOutcome& lost);
  // Tells and counts a row that is on the disk now: its log record, its line in the disk's
  // list, its keys.
  void record_copy(std::size_t row, const Place& place, const std::string& source,
                   const std::string& name, int description_error);
  // Reports what became of the row and counts it; false when the disk takes
  // nothing more.
  bool settle(std::size_t row, const Outcome& outcome, const Place& place,
              const std::string& source);
  // The free clusters after a change, and what the folders of the path that
  // the change touched hold now; false when the disk cannot be queried.
  bool refresh(Room& room, std::uint32_t folder);
  // Tells the rule what the disk holds of the folders of the chain to `folder` from the
  // `from`th on, counting the root as the 0th and the chain's first as the 1st.
  void tell_folders(std::uint32_t folder, std::size_t from);
  // Tells the rule what a disk that held files before holds of the tree's folders.
  void tell_existing_folders();
  // Tells the rule what the disk holds of one folder of the tree.
  void tell_folder(std::uint32_t folder, const FolderRoom& room);
  // Tells the rule that the folders told of the last disk are not on this one.
  void forget_folders();

  FileTable& table_;
  const Sources& sources_;
  Picker& picker_;
  char letter_;
  Report& report_;
  RunCounts& counts_;
  std::string drive_name_;

  // The disk in the drive.
  Disk* disk_ = nullptr;
  FilledDisk filled_;
  // The files this run copied onto the disk, by the key the disk finds them
  // under, and the folders (by the disk's number) its files and folders stand in.
  std::unordered_map<NameKey, FileIdentity, NameKeyHash> files_here_;
  std::unordered_set<std::uint32_t> folders_here_;
  // Which folder of the chart each of the disk's folders is on this disk (by the disk's number):
  // the first that took it. Another that finds the same folder there (a name that FAT takes
  // for another folder's, or its alias) waits for a disk where it is a folder of its own.
  std::unordered_map<std::uint32_t, std::uint32_t> claimed_;
  // The index in its chain of the first folder the last placement made, the
  // chain's length when it made none; 0 until its folders are known to be
  // there. The folder before it (the root for 0) changed too.
  std::size_t first_made_ = 0;
  // The tree's folders told as being on the disk in the drive.
  std::vector<std::uint32_t> folders_told_;
  // Where verified runs read the sources, and the copies of the disk in the drive, in order.
  OpenFiles* verify_files_ = nullptr;
  std::vector<std::pair<std::size_t, Place>> copies_;
};

}  // namespace velm
