// Path words read from file lists (--files-from), one a line or ended by
// NUL bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "os/platform.h"

namespace velm {

inline constexpr std::string_view standard_input_name = "-";

// A list as read: its names in order, empty ones skipped. In a list of lines
// a carriage return before the line feed is no part of the name.
struct FileList {
  std::vector<std::string> names;
  bool holds_nul = false;  // a NUL byte in a list of lines: the names are not to be used
};

// True when the list at path is standard input: "-", or a name of the file
// that descriptor 0 is open on (/dev/stdin, /proc/self/fd/0, the file's own).
bool is_standard_input(Files& files, Console& console, const std::string& path);

// What the list at path is, for comparison with other files; kind absent
// when that cannot be known.
FileStatus list_status(Files& files, Console& console, const std::string& path);

// Reads the list at path as a stream (a regular file, a pipe, a FIFO, a
// device), standard input when is_standard_input; errno when it cannot be
// read.
Result<FileList> read_file_list(Files& files, Console& console, const std::string& path,
                                bool null_separated);

}  // namespace velm
