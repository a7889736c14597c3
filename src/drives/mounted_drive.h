// A drive that maps to a directory, or to a block device found in the mount
// table: the disk in it is a mounted file system.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "descriptions/description_append.h"
#include "drives/drive.h"
#include "os/platform.h"

namespace velm {

class MountedDrive : public Drive {
 public:
  MountedDrive(Environment& environment, Files& files, char letter);

  DiskArrival arrival(std::int64_t number) override;
  Result<Room> load_disk(std::int64_t number) override;
  DiskFacts facts() override;
  Status append_entry(const DiskPath& folder, std::string_view entry) override;
  Status take_back_entry() override;
  Status may_replace(const DiskPath& path) override;
  Result<std::size_t> make_folders(const DiskPath& path) override;
  Status copy_in(const SourceFile& source, const DiskPath& path) override;
  void report_copies_to(CopyProgress& progress) override;
  Status disk_usable() override;
  Result<Room> query_room() override;
  FolderRoom folder_room(const DiskPath& folder) override;
  PathKeys path_keys(const DiskPath& path) override;
  Status finish_disk() override;
  Status discard_disk() override;
  std::string mapping() override;

  // load_disk with what it looks up first already looked up: the mapping's
  // status, and the directory it resolves to or the errno of that.
  Result<Room> load_resolved(const FileStatus& mapped, Result<std::string> directory);

 private:
  Result<Room> room_of(const std::string& directory);
  // The directory the drive maps to now: a device may have been mounted or
  // unmounted since the last look; a directory is the one of the last load.
  Result<std::string> root();
  // Where the path is below the disk's directory: its folders and its name.
  Result<std::string> where(const DiskPath& path);

  Environment& environment_;
  Files& files_;
  char letter_;
  std::optional<std::string> directory_;  // a mapping that is a directory, as loaded
  std::uint64_t directory_device_ = 0;
  DiskFacts facts_;
  std::optional<ListAppend> last_append_;
  // The folders this disk was given, with their times: set once the disk is
  // done, since every entry made in a folder moves its time.
  std::vector<std::pair<std::string, std::int64_t>> made_folders_;
  CopyProgress* progress_ = &unwatched_copy();
};

}  // namespace velm
