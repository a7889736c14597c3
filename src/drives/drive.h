// The drive velm fills and the disk in it: the seam between the disk loop
// and every kind of disk. A Drive says how each disk comes and loads it; the
// Disk it gives is that disk for as long as it is in the drive, and
// everything done to it goes through the Disk.
//
// The disk loop owns one Drive and prints every text; a Drive and its Disks
// only answer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/platform.h"
#include "packing/file_table.h"
#include "packing/folder_tree.h"
#include "packing/room.h"
#include "result/result.h"

namespace velm {

// How a disk comes into the drive.
struct DiskArrival {
  enum Kind {
    inserted_by_user,  // the loop prompts and reads a key
    series_image,      // the next image of a numbered series: no key
    planned,           // a simulated blank floppy of a dry run: no key
  };
  Kind kind = inserted_by_user;
  std::string image;       // the series image's name
  unsigned format_kb = 0;  // the planned floppy's format
};

// A file to copy, as the analysis found it.
struct SourceFile {
  const std::string& path;
  std::uint64_t bytes = 0;       // as measured: the whole file
  FileIdentity identity = {};    // {} when not known
  std::int64_t modified_ns = 0;  // as measured
  // A piece of the file (of a file cut into pieces): where it begins, and its bytes.
  std::uint64_t offset = 0;
  std::optional<std::uint64_t> piece_bytes = std::nullopt;
  // A piece's line in the list of pieces of its folder on the disk (piece_records.h).
  std::string_view record = {};
  // Its mode let velm open it when it was measured: a plan, which opens nothing, tells by it
  // what a copy would meet.
  bool readable = true;

  Measured measured() const { return {bytes, modified_ns}; }
  // The bytes the copy takes.
  std::uint64_t copied_bytes() const { return piece_bytes.value_or(bytes); }
};

// A folder of the run's tree as the disks make it: a folder of the chart,
// whose first folder is the disk's root and every other after its parent.
struct ChartFolder {
  std::uint32_t parent = 0;   // the root's is ignored
  std::string name;           // its name on the disk
  std::int64_t modified = 0;  // seconds since 1970: its source's time, which a new one gets
};
using FolderChart = std::vector<ChartFolder>;

// The chart folders from the root's child down to `folder` (none for the root).
std::vector<std::uint32_t> chart_chain(const FolderChart& chart, std::uint32_t folder);

// What a disk was like when it came in.
struct DiskFacts {
  bool was_blank = false;      // no file in its root when it came in
  bool of_run_format = false;  // a floppy of the format new images of this run get
  // The label this run gives the disks it makes, as this disk's number forms it, when FAT
  // cannot hold that (more than 11 bytes): the disk was made without one. "" otherwise.
  std::string label_not_formed = {};
  bool keeps_own_label = false;  // an image there before the run, where a label was asked for
};

// What came of a change the disk was asked to make. Anything but done leaves
// the disk as it was before the change, but for a disk that is lost.
struct DiskOutcome {
  enum Kind {
    done,
    no_room,          // the disk cannot take it: too few clusters or entries
    write_protected,  // the disk takes nothing
    not_replaceable,  // a file there must not be replaced (read-only, hidden or system)
    source_changed,   // the source is not as it was measured: nothing of it went on
    disk_lost,        // what holds the disk failed (the image's file system): nothing more goes on
    failed,           // for another reason, the host's or the disk's own
  };
  Kind kind = done;
  int error = 0;  // the errno said with it; 0 when done

  bool ok() const { return kind == done; }
};

// The key under which a disk finds a name in one of its folders: two names
// with one key are one file there (a long name and its alias on FAT, names
// that differ in letter case where the disk ignores it). A disk keys a name
// it holds by its own number of the entry; one it does not hold, by
// no_entry_key, which meets no file.
inline constexpr std::uint64_t no_entry_key = ~std::uint64_t{0};

struct NameKey {
  std::uint32_t folder = 0;  // the disk's own number of the folder that holds it
  std::uint64_t entry = no_entry_key;
  bool operator==(const NameKey&) const = default;
};

struct NameKeyHash {
  std::size_t operator()(const NameKey& key) const {
    return std::hash<std::uint64_t>()(key.entry * 0x9E3779B97F4A7C15u ^ key.folder);
  }
};

// What a disk holds under a name of a folder of the chart.
struct Found {
  enum Kind { nothing, file, folder };
  Kind kind = nothing;
  NameKey key;                  // the name's, in the folder that holds it (as far as that exists)
  std::uint32_t id = 0;         // a folder's own number on the disk
  bool protected_file = false;  // a file velm never replaces
};

// A name in a folder of the chart, resolved on the disk by Disk::place and
// taken by every change of it, which keep it up to date.
struct Place {
  std::uint32_t folder = 0;  // of the chart
  std::string name;          // "" for the folder itself (an empty folder's row)
  std::vector<Found> chain;  // the folders from the root's child down to `folder`
  Found target;              // the name (for "": the folder itself)
  std::uint64_t ticket = 0;  // the disk's, for the place it resolved last
};

class Disk {
 public:
  explicit Disk(DiskFacts facts) : facts_(facts) {}
  virtual ~Disk() = default;
  Disk(const Disk&) = delete;
  Disk& operator=(const Disk&) = delete;

  const DiskFacts& facts() const { return facts_; }

  // The room on the disk now (no entry counted); errno when it cannot be told (a lost disk).
  virtual Result<Room> room() = 0;
  // What the disk holds of a folder of the chart, as the packing rule counts folders; not
  // existing when it holds none there.
  virtual FolderRoom folder_room(std::uint32_t folder) = 0;
  // The name in the chart folder resolved on the disk as it is now: the folders of its path
  // and the name, each found once.
  virtual Place place(std::uint32_t folder, std::string_view name) = 0;
  // Makes the folders of the place's path that the disk lacks, each with its time, from the
  // root down, appending the chart folders made to `made`; those made before a failure stay.
  virtual DiskOutcome make_folders(Place& place, std::vector<std::uint32_t>& made) = 0;
  // Puts entry as one line into the description list of the chart folder, which exists: in the
  // place of the line the list holds for the entry's name (as the disk compares names), else
  // after its end; the list as it was when that fails.
  virtual DiskOutcome put_line(std::uint32_t folder, std::string_view entry) = 0;
  // Takes the line put last on this disk back, the list exactly as it was before.
  virtual DiskOutcome take_back_line() = 0;
  // Copies source to the place, whose folders exist, replacing a file there, and calls
  // `landed` once it is on the disk, before a signal can end the run; the disk as it was on
  // failure (`landed` not called).
  virtual DiskOutcome copy_in(Place& place, const SourceFile& source,
                              const std::function<void()>& landed) = 0;
  // Calls read with successive parts of the file at the place as the medium holds it now, what
  // was written to it made durable first (an image through its FAT; a device or a mounted disk
  // from the medium, not from memory); ENOENT when the disk holds no file there.
  virtual Status read_back(Place& place, const PieceReader& read) = 0;
  // Takes the file at the place off the disk, with the line of its name in the folder's
  // description list and a piece's record; done when the disk holds no file there.
  virtual DiskOutcome take_off(Place& place) = 0;
  // True when the file at the place is a copy of the source as it is now: the bytes the copy
  // takes, the source's modification time as the disk keeps times and a piece's record; false
  // when the disk holds no file there.
  virtual bool holds_copy(Place& place, const SourceFile& source) = 0;
  // Takes the line of the name out of the chart folder's description list, or with `pieces`
  // out of its list of pieces; done when the list holds none.
  virtual DiskOutcome take_line_off(std::uint32_t folder, std::string_view name, bool pieces) = 0;
  // The disk is done and may leave the drive; errno when what was written to it cannot be made
  // safe.
  virtual Status finish() = 0;
  // The disk took nothing and is given up: an image made for it is removed; errno when that
  // fails.
  virtual Status discard() = 0;

 private:
  DiskFacts facts_;
};

class Drive {
 public:
  virtual ~Drive() = default;

  // How disk `number` (from 1) comes into the drive.
  virtual DiskArrival arrival(std::int64_t number) = 0;
  // Disk `number` ready in the drive, its folders those of `chart` (which outlives it); errno
  // of a drive that is not ready. The disk before it must have left.
  virtual Result<std::unique_ptr<Disk>> load(std::int64_t number, const FolderChart& chart) = 0;
  // Where copies tell how far each has come, piece by piece; until this is called, nobody.
  virtual void report_copies_to(CopyProgress& progress) = 0;
  // What the drive maps to, as the not-ready message names it.
  virtual std::string mapping() = 0;
};

}  // namespace velm
