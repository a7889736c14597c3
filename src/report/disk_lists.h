// The list of each disk for other tools: the source paths of what the disk
// took, in the order of the log's records, one file a disk.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "drives/image_name.h"
#include "os/platform.h"

namespace velm {

class DiskLists {
 public:
  // No lists: nothing is kept or written.
  DiskLists() = default;
  // Disk N's list goes to names.path_for(N); each path ends with a NUL byte
  // when null_separated, else with a line feed.
  DiskLists(Files& files, OpenFiles& open_files, ImageName names, bool null_separated);

  // A source path the disk in the drive now holds. Every entry the disk
  // takes that the log records comes here, in the log's order.
  void listed(std::string_view source_path);
  // The disk has left the drive with what it took: its list, when it took
  // anything, is written whole (beside its name, flushed and renamed over it)
  // or not at all; errno then, EEXIST when its name is the file an earlier
  // disk's list went to (the same name in the same directory, reached by
  // another path). Before the first list goes into a directory, the
  // temporaries killed runs left there are removed (left_temporaries.h).
  Status write(std::int64_t disk_number);
  // The disk's copies do not count: it gets no list.
  void drop() { pending_.clear(); }

  std::string name_of(std::int64_t disk_number) const;

 private:
  // Where a list went: its directory, by identity, and its name there.
  struct Place {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string name;
    friend auto operator<=>(const Place&, const Place&) = default;
  };

  Files* files_ = nullptr;
  OpenFiles* open_files_ = nullptr;
  std::optional<ImageName> names_;
  char separator_ = '\n';
  std::string pending_;          // the list of the disk in the drive
  std::set<Place> written_;      // where this run's lists went
  std::set<std::string> swept_;  // directories cleared of left temporaries
};

}  // namespace velm
