// Files the copy log and the lists of the disks must never land on: what the
// run reads, the images its drive writes, and for a list the log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os/platform.h"
#include "sources/sources.h"

namespace velm {

enum class LogConflict {
  none,
  read_by_run,   // a file list, a source, a description list, or a name a list takes
  image_of_run,  // an image the drive writes, or may write
  log_of_run,    // the copy log (a list's conflict only)
  list_of_run,   // the list of another disk (a list's conflict only)
};

// What a list pattern meets, and the list's name that meets it.
struct ListConflict {
  LogConflict conflict = LogConflict::none;
  std::string name;
  std::int64_t other_disk = 0;  // the disk whose list it would replace, for list_of_run
};

// What the run is known to read and write before its analysis.
struct RunInputs {
  std::string working_directory;
  std::vector<FileStatus> file_lists;  // the lists the path words were read from
  // What the drive maps to when it writes images (one image, a numbered
  // series, or a block device written as one image); nullopt otherwise.
  std::optional<std::string> image_mapping;
  std::vector<std::string> source_directories;
  // The folders a run with -r takes whole: every directory below one is a
  // source directory too.
  std::vector<std::string> source_trees;
};

// Before the log is created or opened, from its name: one of the file lists;
// an image of the drive (the one image, any name the series can give, any of
// its images that exists, the device); or a name that a description list
// takes in a source directory. The names a symbolic link at the log's name
// leads to, in a chain of them too, are the log's names as well.
LogConflict log_conflict_before(Files& files, const std::string& log_name, const RunInputs& inputs);

// After the analysis, of the open log: one of the files found, a description
// list read, or a name that a list takes in one of the source directories
// the analysis gives.
LogConflict log_conflict_after(Files& files, const std::string& log_name, const FileStatus& log,
                               const Sources& sources);

// The rules of log_conflict_before for every name the list pattern gives
// (reached or not), and for the files that exist under those names now; the
// log, by its name or as the same file; and two disks' names that are one
// file (the same name in the same directory by its identity: d%d/../x.txt,
// or two links to one folder), of the names that can be reached now.
ListConflict list_conflict_before(Files& files, const std::string& pattern, const RunInputs& inputs,
                                  const std::optional<std::string>& log_name);

// The rules of log_conflict_after for the files that exist under the names
// the list pattern gives, and for its names in the source directories.
ListConflict list_conflict_after(Files& files, const std::string& pattern, const Sources& sources);

}  // namespace velm
