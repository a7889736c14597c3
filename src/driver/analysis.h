// The analysis pass: every path word measured once into the file table,
// with its description entry, and advice on the floppy format needed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "os/platform.h"
#include "packing/file_table.h"

namespace velm {

// A table with one row per path word, in order: its size, or missing when
// the file is not found, and its entry from its directory's list. Prints the
// analysis message and at most one format warning. nullopt, after the memory
// message, when the table cannot be made; `failing` makes that array fail.
std::optional<FileTable> analyse_files(Platform& platform, std::vector<std::string> path_words,
                                       TableArray failing = TableArray::none);

}  // namespace velm
