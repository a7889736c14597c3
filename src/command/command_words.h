// The start-up layer: the command words as the program works with them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "descriptions/list_file.h"
#include "os/platform.h"

namespace velm {

struct CommandWord {
  std::string text;
  bool expanded = false;  // a name velm's own pattern expansion produced
  // A word that begins with '-' and names an existing file, which makes
  // it a path word where it is none of velm's options.
  bool names_file = false;
};

// What a pattern matches: files, or files and folders (a run with -r takes
// a folder whole).
enum class Matches { files, files_and_folders };

// Word 0 becomes the program's full path; from word `first_expanded` on
// (the words after the options), a word that still holds '*' or '?'
// becomes the matching distributable files (and folders), each behind the
// word's directory part, sorted by name; a word that matches nothing stays.
// The spellings of the description list's name that each directory a pattern
// was expanded in holds go to `listed` (when given), by the directory as
// the word writes it.
std::vector<CommandWord> command_words(Environment& environment, Files& files,
                                       const std::vector<std::string>& given,
                                       Matches matches = Matches::files,
                                       std::size_t first_expanded = 1,
                                       ListSpellings* listed = nullptr);

// The words as given, none of them expanded and none known to name a file:
// where the options end and what they are, before any pattern is looked at.
std::vector<CommandWord> typed_words(const std::vector<std::string>& given);

// The texts of the words, in order.
std::vector<std::string> texts_of(const std::vector<CommandWord>& words);

}  // namespace velm
