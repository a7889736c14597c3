// The drive velm fills: everything it does to the disk in the drive.
//
// The disk loop owns one Drive and prints every text; a Drive only answers.
#pragma once

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

  Measured measured() const { return {bytes, modified_ns}; }
  // The bytes the copy takes.
  std::uint64_t copied_bytes() const { return piece_bytes.value_or(bytes); }
};

// A folder on the disk of a run with -r, from the root down.
struct DiskFolder {
  std::string name;               // its name on the disk
  std::int64_t modified = 0;      // seconds since 1970: its source's time, which a new one gets
  std::uint32_t tree_folder = 0;  // which folder of the run's tree it is
};

// Where a file goes on the disk: its folders from the root (none: the root itself) and its name
// there. A path with no name is a folder: its last folder (the root when it has none).
struct DiskPath {
  std::vector<DiskFolder> folders;
  std::string name;

  // The folder that holds what the path names: a file's folder, a folder's parent.
  DiskPath holder() const {
    if (!name.empty()) {
      return {folders, {}};
    }
    return {{folders.begin(), folders.empty() ? folders.end() : folders.end() - 1}, {}};
  }
};

// A path of the root.
inline DiskPath in_root(std::string name) { return {{}, std::move(name)}; }

// The keys under which the disk finds the folders of a path and its name: two paths are one
// file there when their keys are equal, and a file and a folder clash when a folder's key is a
// file's.
struct PathKeys {
  std::vector<std::string> folders;  // each folder's, the path to it included
  std::string name;                  // the file's, the folders' included; "" without a name
};

// copy_in's errno for a source that is no longer as it was measured: the copy did not happen.
inline constexpr int source_changed = ESTALE;

// What the loop's rules need to know of the disk in the drive.
struct DiskFacts {
  bool was_blank = false;        // no file in its root when it came in
  bool of_run_format = false;    // a floppy of the format new images of this run get
  bool keeps_own_label = false;  // an image there before the run, where a label was asked for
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
  // Puts entry as one line into the description list of the path's folders (made when missing):
  // in the place of the line the list holds for the entry's name (as the disk compares names),
  // else after its end; errno, and the list as it was, when that fails.
  virtual Status append_entry(const DiskPath& folder, std::string_view entry) = 0;
  // Takes the last entry put on this disk back, the list exactly as it was before; errno when that
  // fails.
  virtual Status take_back_entry() = 0;
  // EACCES when the disk holds a file at the path that must not be replaced (read-only, hidden or
  // system); success when it holds none or one that may be.
  virtual Status may_replace(const DiskPath& path) = 0;
  // Makes the folders of the path that the disk lacks, each with its time, from the root down:
  // the index of the first one made (the number of folders when none was needed); errno, and the
  // folders made before it kept, when one cannot be made (ENOTDIR: a file has its name).
  virtual Result<std::size_t> make_folders(const DiskPath& path) = 0;
  // Copies source to the path, whose folders exist, replacing a file there; errno, and the disk
  // as it was, when that fails (source_changed for a source that is not as measured).
  virtual Status copy_in(const SourceFile& source, const DiskPath& path) = 0;
  // Where copy_in tells how far each copy has come, piece by piece; until this is called, nobody.
  virtual void report_copies_to(CopyProgress& progress) = 0;
  // Success while the disk can take more; once what holds it has failed (the image's file system
  // full, a write that did not reach it), the errno of that failure: nothing more goes onto it.
  virtual Status disk_usable() = 0;
  // The room on the disk now (no entry counted); errno when it cannot be queried.
  virtual Result<Room> query_room() = 0;
  // What the disk holds of the path's folders (its last folder's room, or the root's without
  // one), as the packing rule counts folders.
  virtual FolderRoom folder_room(const DiskPath& folder) = 0;
  // The keys under which the disk finds the path's folders and name.
  virtual PathKeys path_keys(const DiskPath& path) = 0;
  // The disk is done and may leave the drive; errno when what was written to it cannot be made
  // safe.
  virtual Status finish_disk() = 0;
  // The disk took nothing and is given up: an image made for it is removed; errno when that fails.
  virtual Status discard_disk() = 0;
  // What the drive maps to, as the not-ready message names it.
  virtual std::string mapping() = 0;
};

}  // namespace velm
