#include "command/command_words.h"

#include <algorithm>

#include "descriptions/list_file.h"
#include "names/paths.h"
#include "names/pattern.h"
#include "sources/source_files.h"

namespace velm {

namespace {

CommandWord typed_word(Files& files, const std::string& word) {
  const bool dashed = word.size() > 1 && word.front() == '-';
  return {word, false, dashed && files.stat_path(word).kind != FileKind::absent};
}

void expand_word(Files& files, const std::string& word, Matches matches,
                 std::vector<CommandWord>& words, ListSpellings* listed) {
  const std::string directory(directory_of(word));
  const std::string_view pattern = std::string_view(word).substr(directory.size());
  std::vector<std::string> names;
  std::vector<std::string> lists;
  for (DirectoryEntry& entry : files.list_directory(directory)) {
    if (is_description_list(entry.name)) {
      lists.push_back(entry.name);
    }
    if (!matches_pattern(pattern, entry.name)) {
      continue;
    }
    bool distributable = entry.kind == FileKind::regular
                             ? !is_never_distributed(entry.name)
                             : entry.kind == FileKind::absent &&
                                   find_file(files, directory + entry.name).has_value();
    if (!distributable && matches == Matches::files_and_folders &&
        !is_never_distributed(entry.name)) {
      // A link to a folder is followed as a path word naming it would be.
      distributable = entry.kind == FileKind::directory ||
                      (entry.kind == FileKind::absent &&
                       files.stat_path(directory + entry.name).kind == FileKind::directory);
    }
    if (distributable) {
      names.push_back(std::move(entry.name));
    }
  }
  if (listed != nullptr) {
    (*listed)[directory] = std::move(lists);
  }
  if (names.empty()) {
    words.push_back(typed_word(files, word));
    return;
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    words.push_back({directory + name, true});
  }
}

}  // namespace

std::vector<CommandWord> command_words(Environment& environment, Files& files,
                                       const std::vector<std::string>& given, Matches matches,
                                       std::size_t first_expanded, ListSpellings* listed) {
  std::vector<CommandWord> words;
  if (given.empty()) {
    words.push_back({environment.executable_path(), false});
    return words;
  }
  std::string program = environment.executable_path();
  words.push_back({program.empty() ? given.front() : std::move(program), false});
  for (std::size_t i = 1; i < given.size(); ++i) {
    if (i >= first_expanded && given[i].find_first_of("*?") != std::string::npos) {
      expand_word(files, given[i], matches, words, listed);
    } else {
      words.push_back(typed_word(files, given[i]));
    }
  }
  return words;
}

std::vector<CommandWord> typed_words(const std::vector<std::string>& given) {
  std::vector<CommandWord> words;
  words.reserve(given.size());
  for (const std::string& text : given) {
    words.push_back({text, false});
  }
  return words;
}

std::vector<std::string> texts_of(const std::vector<CommandWord>& words) {
  std::vector<std::string> texts;
  texts.reserve(words.size());
  for (const CommandWord& word : words) {
    texts.push_back(word.text);
  }
  return texts;
}

}  // namespace velm
