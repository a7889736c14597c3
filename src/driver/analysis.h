// The analysis pass: every path word measured once into the file table,
// with its description entry, and advice on the floppy format needed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "os/platform.h"
#include "packing/file_table.h"

namespace velm {

struct Analysis {
  // nullopt, after the memory message, when the table cannot be made.
  std::optional<FileTable> table;
  // The log is one of the files or lists the run reads.
  bool log_is_read = false;
};

// A table with one row per path word, in order: its size, or missing when
// the file is not found, and its entry from its directory's list. Prints the
// analysis message and at most one format warning. A `log` of kind absent is
// no file. `failing` makes that array of the table fail.
Analysis analyse_files(Files& files, Console& console, std::vector<std::string> path_words,
                       const FileStatus& log = {}, TableArray failing = TableArray::none);

}  // namespace velm
