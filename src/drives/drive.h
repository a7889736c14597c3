// The drive velm fills: everything it does to the disk in the drive.
//
// The disk loop owns one Drive and prints every text; a Drive only answers.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "os/platform.h"
#include "packing/file_table.h"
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
  std::uint64_t bytes = 0;       // as measured
  FileIdentity identity = {};    // {} when not known
  std::int64_t modified_ns = 0;  // as measured

  Measured measured() const { return {bytes, modified_ns}; }
};

// copy_in's errno for a source that is no longer as it was measured: the copy did not happen.
inline constexpr int source_changed = ESTALE;

// What the loop's rules need to know of the disk in the drive.
struct DiskFacts {
  bool was_blank = false;      // no file in its root when it came in
  bool of_run_format = false;  // a floppy of the format new images of this run get
  // name_key of a name may change once a file of it is written (a FAT disk keys a file by its
  // slot, which an alias of it finds too).
  bool keys_change_when_written = false;
};

class Drive {
 public:
  virtual ~Drive() = default;

  // How disk `number` (from 1) comes into the drive.
  virtual DiskArrival arrival(std::int64_t number) = 0;
  // Makes disk `number` ready: its room (no entry counted), or the errno of a drive that is not
  // ready.
  virtual Result<Room> load_disk(std::int64_t number) = 0;
  // What the disk loaded last was like when it came in.
  virtual DiskFacts facts() = 0;
  // Puts entry as one line into the disk's description list: in the place of the line the list
  // holds for the entry's name (as the disk compares names), else after its end; errno, and the
  // list as it was, when that fails.
  virtual Status append_entry(std::string_view entry) = 0;
  // Takes the last entry put on this disk back, the list exactly as it was before; errno when that
  // fails.
  virtual Status take_back_entry() = 0;
  // EACCES when the disk holds a file of that name that must not be replaced (read-only, hidden
  // or system); success when it holds none or one that may be.
  virtual Status may_replace(const std::string& name) = 0;
  // Copies source into the root of the disk as name, replacing a file of that name; errno, and the
  // disk as it was, when that fails (source_changed for a source that is not as measured).
  virtual Status copy_in(const SourceFile& source, const std::string& name) = 0;
  // Where copy_in tells how far each copy has come, piece by piece; until this is called, nobody.
  virtual void report_copies_to(CopyProgress& progress) = 0;
  // Success while the disk can take more; once what holds it has failed (the image's file system
  // full, a write that did not reach it), the errno of that failure: nothing more goes onto it.
  virtual Status disk_usable() = 0;
  // The room on the disk now (no entry counted); errno when it cannot be queried.
  virtual Result<Room> query_room() = 0;
  // The key under which the disk in the drive finds a file of that name: two names with one key
  // name one file there.
  virtual std::string name_key(std::string_view name) = 0;
  // The disk is done and may leave the drive; errno when what was written to it cannot be made
  // safe.
  virtual Status finish_disk() = 0;
  // The disk took nothing and is given up: an image made for it is removed; errno when that fails.
  virtual Status discard_disk() = 0;
  // What the drive maps to, as the not-ready message names it.
  virtual std::string mapping() = 0;
};

}  // namespace velm
