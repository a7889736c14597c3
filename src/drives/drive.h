// The drive velm fills: everything it does to the disk in the drive.
//
// The disk loop owns one Drive and prints every text; a Drive only answers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "result/result.h"

namespace velm {

// How the next disk comes into the drive.
enum class DiskArrival {
  inserted_by_user,  // the loop prompts and reads a key
  named_by_drive,    // the drive names the disk itself, no key is read
};

struct DiskRoom {
  std::uint64_t bytes_per_cluster = 0;
  std::uint64_t free_clusters = 0;
};

class Drive {
 public:
  virtual ~Drive() = default;

  // How disk `number` (from 1) comes into the drive.
  virtual DiskArrival arrival(std::int64_t number) = 0;
  // The name the drive gives disk `number`; "" for a disk the user inserts.
  virtual std::string disk_name(std::int64_t number) = 0;
  // Makes disk `number` ready: its room, or the errno of a drive that is not ready.
  virtual Result<DiskRoom> load_disk(std::int64_t number) = 0;
  // Appends entry as one line to the disk's description list; errno, and the list as it was, when
  // that fails.
  virtual Status append_entry(std::string_view entry) = 0;
  // Copies source into the root of the disk as name, replacing a file of that name; errno, and the
  // disk as it was, when that fails.
  virtual Status copy_in(const std::string& source, const std::string& name) = 0;
  // The room on the disk now; errno when it cannot be queried.
  virtual Result<DiskRoom> query_room() = 0;
  // The disk is done and may leave the drive; errno when what was written to it cannot be made
  // safe.
  virtual Status finish_disk() = 0;
  // What the drive maps to, as the not-ready message names it.
  virtual std::string mapping() = 0;
};

}  // namespace velm
