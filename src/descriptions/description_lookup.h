// Finding a file's entry in the description list of its source directory.
//
// A list has one line per file: the file name first (in double quotes when
// it contains blanks), then its description. A line is the entry of the
// file it names, never of a file merely mentioned in it. Each list is read
// once, as a stream that keeps only the lines of the names wanted.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "descriptions/list_file.h"
#include "os/platform.h"

namespace velm {

// The entries of the files at `rows` of paths, each directory's list read
// once: `found(row, entry)` for every row whose file its list describes, an
// entry held nowhere else (a row for which memory runs short for a copy of
// its entry gets none). The list files read are added to lists_read.
// `listed`: the spellings of the list's name in directories listed already, by the directory
// as the paths write it.
void read_descriptions(Files& files, const std::vector<std::string>& paths,
                       const std::vector<std::size_t>& rows,
                       const std::function<void(std::size_t row, std::string entry)>& found,
                       std::vector<FileStatus>& lists_read, const ListSpellings* listed = nullptr);

}  // namespace velm
