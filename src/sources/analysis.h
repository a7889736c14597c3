// The analysis pass: every path word measured once into the rows of the
// run's sources, with its description entry; and the advice on the floppy
// format needed. It prints nothing: what the user is told of comes back as
// data (Sources::warnings).
#pragma once

#include <cstddef>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "descriptions/list_file.h"
#include "os/platform.h"
#include "packing/file_table.h"
#include "sources/sources.h"

namespace velm {

struct AnalysisSettings {
  // Where relative path words are found: the names of a run without -r on the disk come from
  // the full names of its words.
  std::string working_directory;
  // What the drive maps to when it writes images (one image, a numbered series, or a device
  // written as one): none of them is a source of the run.
  std::optional<std::string> image_mapping = std::nullopt;
  // Called once the analysis begins its work, after the file table of a run without -r is made
  // and before the walk of a run with -r.
  std::function<void()> started = [] {};
  // A second thread for measuring many files; none: all on the calling thread.
  Threads* threads = nullptr;
  // The spellings of the description list's name in directories listed already.
  const ListSpellings* listed = nullptr;
};

// Memory ran short for the file table: for its first array, or a later one (each is told in
// its own words).
struct MemoryFull : std::bad_alloc {
  explicit MemoryFull(bool first) : first_array(first) {}
  const char* what() const noexcept override { return "memory full"; }
  bool first_array;
};

// Makes the table's arrays for `rows` rows, every row waiting; throws MemoryFull.
void make_file_table(FileTable& table, std::size_t rows);

// Leaves the rows that are images of the run's drive out, a warning each.
void leave_out_run_images(Files& files, Sources& sources, const AnalysisSettings& settings);

// The directories the path words name their files in ("" = the working
// directory), each once, in the order first named.
std::vector<std::string> source_directories_of(const std::vector<std::string>& path_words);

// One row per path word, in order, each a file of the root: its size, or missing when the file
// is not found or an earlier row names the same file under the same name, and its entry from
// its directory's list. A word that yields no file gets a warning with the reason. Throws
// MemoryFull when the table cannot be made, std::bad_alloc when memory runs short otherwise.
Sources analyse_files(Files& files, std::vector<std::string> path_words,
                      const AnalysisSettings& settings = {});

// The same for a run with -r: the path words that name folders are taken
// whole (tree_walk.h), each file and each folder that holds nothing a row,
// in the walk's order, with the walk's warnings; a word that names a folder
// yields nothing only when the folder has no name of its own and holds
// nothing to copy.
Sources analyse_tree(Files& files, std::vector<std::string> path_words,
                     const AnalysisSettings& settings = {});

// The most demanding floppy format a waiting row of the table needs, the rows `left_out` (in
// order) apart; nullopt when the smallest takes them.
std::optional<messages::FloppyFormat> format_needed(const FileTable& table,
                                                    const std::vector<std::size_t>& left_out = {});
// The size in KB of the floppies of the format.
unsigned format_kb_of(messages::FloppyFormat format);

// What the analysis tells the user, in order: each warning's line.
std::string analysis_text(const Sources& sources);

}  // namespace velm
