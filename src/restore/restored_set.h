// The set as a restore gives it back, disk after disk: every file and
// folder at its path below the restore folder, never over a file there,
// the pieces joined, each folder's description lines from every disk in
// one list, and the folders' times once everything in them is there.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "descriptions/piece_records.h"
#include "os/platform.h"
#include "restore/piece_joins.h"
#include "restore/restore_report.h"

namespace velm {

class RestoredSet {
 public:
  // Into `folder`, which exists.
  RestoredSet(Platform& platform, std::string folder, RestoreReport& report)
      : platform_(platform), folder_(std::move(folder)), report_(report) {}

  // A disk's folders and files follow, each folder before what it holds.
  void begin_disk(std::int64_t number);
  // The folder at `path` of the disk ("" for its root), made below the restore folder with the
  // time `modified` where it is missing; false when it cannot be (nothing below it is read).
  bool enter_folder(const std::string& path, std::int64_t modified);
  // The folder's description list and list of pieces on this disk, before its files.
  void folder_lists(const std::string& path, std::string_view descriptions,
                    std::int64_t descriptions_modified, std::string_view pieces);
  // A file of the folder at `path`: restored, or a piece joined.
  void file(const std::string& path, const std::string& name, std::uint64_t size,
            std::int64_t modified, const FileData& data);

  // The joins finished, the description lists written, the folders given their times, and the
  // totals said.
  void finish();

 private:
  struct Folder {
    bool made = false;   // by this restore: it gets its time at the end
    bool usable = true;  // a folder (not a file of its name) that could be made
    std::int64_t modified = 0;
    std::size_t depth = 0;
  };
  // A line of a folder's merged description list.
  struct Line {
    std::string text;
    std::string piece;   // of a first piece: its name, which the joined file's takes the place of
    std::string joined;  // ... and the joined file's path below the restore folder
  };
  struct List {
    std::vector<Line> lines;
    std::unordered_set<std::string> names;  // the names it holds, as FAT compares them
    std::int64_t modified = 0;
  };

  // Where a path below the restore folder is.
  std::string target(const std::string& path) const;
  static std::string below(const std::string& folder, const std::string& name);
  void restore_file(const std::string& path, std::uint64_t size, std::int64_t modified,
                    const FileData& data);
  void join_piece(const std::string& folder, const PieceRecord& record, std::uint64_t size,
                  std::int64_t modified, const FileData& data);
  void write_lists();

  Platform& platform_;
  std::string folder_;
  RestoreReport& report_;
  std::int64_t disk_ = 0;
  std::unordered_map<std::string, Folder> folders_;      // by path below the restore folder
  std::unordered_map<std::string, std::int64_t> files_;  // path -> the disk it came from
  // The records of the pieces of this disk, by the piece's path.
  std::unordered_map<std::string, PieceRecord> records_;
  std::map<std::string, std::unique_ptr<PieceJoin>> joins_;  // by the joined file's path
  std::map<std::string, List> lists_;                        // by the folder's path
  std::int64_t restored_files_ = 0;
  std::int64_t made_folders_ = 0;
  std::int64_t pieces_ = 0;
  std::int64_t joined_ = 0;
};

}  // namespace velm
