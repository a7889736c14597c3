// The analysis pass: every path word measured once into the file table,
// with its description entry, and advice on the floppy format needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os/platform.h"
#include "packing/file_table.h"
#include "report/messages.h"
#include "sources/tree_layout.h"
#include "sources/unused_words.h"

namespace velm {

struct AnalysisSettings {
  TableArray failing = TableArray::none;  // makes that array of the table fail
  bool announce = true;                   // prints the analysis message
  bool advise = true;                     // prints the format advice
};

struct Analysis {
  // nullopt, after the memory message, when the table cannot be made.
  std::optional<FileTable> table;
  // Where the run reads sources and their description lists from.
  std::vector<std::string> source_directories;
  std::vector<FileStatus> lists_read;  // the description lists read
  // The path words that yield no file, in the order warned: the run fails.
  std::vector<UnusedWord> unused_words;
  // A run with -r: what each row is. A directory of it could not be read.
  std::optional<TreeLayout> tree;
  bool tree_read_failed = false;
};

// The directories the path words name their files in ("" = the working
// directory), each once, in the order first named.
std::vector<std::string> source_directories_of(const std::vector<std::string>& path_words);

// A table with one row per path word, in order: its size, or missing when
// the file is not found or an earlier row names the same file under the same
// name, and its entry from its directory's list. Prints the analysis
// message, a warning for each word that yields no file, and at most one
// format warning.
Analysis analyse_files(Files& files, Console& console, std::vector<std::string> path_words,
                       const AnalysisSettings& settings = {});

// The same for a run with -r: the path words that name folders are taken
// whole (tree_walk.h), each file and each folder that holds nothing a row,
// in the walk's order. Prints the walk's warnings too; a word that names a
// folder yields nothing only when the folder has no name of its own and
// holds nothing to copy.
Analysis analyse_tree(Files& files, Console& console, std::vector<std::string> path_words,
                      const AnalysisSettings& settings = {});

// The most demanding floppy format a waiting row of the table needs, the
// rows `left_out` (in order) apart; nullopt when the smallest takes them.
std::optional<messages::FloppyFormat> format_needed(const FileTable& table,
                                                    const std::vector<std::size_t>& left_out = {});
// The size in KB of the floppies of the format.
unsigned format_kb_of(messages::FloppyFormat format);

// Prints at most one format warning: for the most demanding floppy format a
// waiting row of the table needs.
void advise_format(Console& console, const FileTable& table);

}  // namespace velm
