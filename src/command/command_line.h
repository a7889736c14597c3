// What the command words mean: the options, the log option, the drive word
// and the path words.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "command/command_words.h"
#include "drives/floppy_formats.h"
#include "drives/image_name.h"

namespace velm {

// How far the command line carries the run.
enum class LineShape {
  usage,                // no arguments (or options only): the usage text alone
  usage_after_banner,   // the log option alone
  usage_after_log,      // a drive word but no path word: the log is created first
  complete,             // the run goes on with the path words
  help,                 // --help or -h
  version,              // --version
  unknown_option,       // an option velm does not know: `faulty_word`
  value_missing,        // an option that takes a value as the last word: `faulty_word`
  unknown_format,       // --format with a size not in the table: `faulty_word` (the value)
  option_after_path,    // one of velm's option words among the path words: `faulty_word`
  bad_list_name,        // --lists with a name that has no number field: `faulty_word`
  lists_with_split,     // --lists and --split: a list cannot name the pieces of a file
  bad_label,            // --label with a text FAT cannot hold as a label: `faulty_word`
  restore_with_option,  // --restore and an option that shapes a filling run: `faulty_word`
  restore_with_paths,   // --restore and a path word: `faulty_word`
  verify_with_dry_run,  // --verify and --dry-run: a plan writes nothing to read back
  together_alone,       // --together without -r: it keeps the files of a tree's folders together
};

struct CommandLine {
  LineShape shape = LineShape::usage;
  std::string program;                  // word 0
  std::optional<std::string> log_name;  // after the first colon of a leading "-log:" word
  char drive_letter = 'A';
  bool drive_given = false;  // the last word named the drive
  std::vector<std::string> path_words;

  unsigned format_kb = default_format_kb;  // the format of new images and planned disks
  bool dry_run = false;
  bool quiet = false;                   // the console says only what needs the user
  bool recursive = false;               // a path word that names a directory is taken whole
  std::optional<ImageName> label;       // of the images the run makes: %d / %0Nd the disk\'s number
  std::vector<std::string> files_from;  // read path words from these lists, in order
  bool null_separated = false;          // the file lists, read and written, end names by NUL bytes
  std::optional<std::string> lists;     // the names of the disks' lists: one number field
  bool split = false;                   // files larger than a disk go in pieces
  std::optional<std::string> restore;   // read the drive's disks back into this folder
  bool verify = false;                  // each disk read back once filled
  bool continue_series = false;         // go on from the images of a series that are there
  std::string filling_option;           // the first option given that shapes a filling run
  bool together = false;                // with -r: each folder's files on one disk where they fit
  std::string faulty_word;
  // The first word after the options (and the "--" that ended them): what
  // comes before it is never a pattern to expand.
  std::size_t options_end = 1;
};

// words[0] is the program. Options come first: velm's long options (a
// value after '=' or in the next word), its letters alone or together
// (-r, -rnq); "--" ends them. Before the first "--", wherever it stands, a
// word that begins with '-' and is none of velm's options is unknown,
// unless it names a file (then it is a path word; in the options' place
// only a word with a single dash can be one), and one of velm's options
// among the path words is given too late. A word that velm's own pattern
// expansion made is never an option, the log option or the drive word.
CommandLine parse_command_line(const std::vector<CommandWord>& words);

}  // namespace velm
