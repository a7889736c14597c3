/*
 * Turns the given command line into the words the program works with: its own path first, then the
 * arguments. An argument with a wildcard is split at its last slash, and the names in that
 * directory are matched, checked with find_file and sorted. One that matches nothing is kept as
 * typed.
 */
#include "platform/command_words.h"

#include <algorithm>

#include "platform/file_lookup.h"

namespace velm {

// For "*.c" and "a.c.c" the star first takes "a"; the pattern then ends at the second dot, so the
// star is widened until it holds "a.c" and the rest matches.
bool matches_pattern(std::string_view pattern, std::string_view name) {
  // Greedy match with one backtrack point: linear for all but pathological patterns.
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_n = 0;
  while (n < name.size()) {
    // '*' first: a star in the name is an ordinary character, not a match for it.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // The last star takes one more character and the rest of the pattern starts again; star_n
      // only grows, so the loop ends.
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  // Stars left over match the empty rest of the name.
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}

namespace {

void expand_word(Platform& platform, const std::string& word, std::vector<std::string>& words) {
  const auto slash = word.rfind('/');
  // The slash stays with the directory, so directory + name is a path again; wildcards before it
  // are taken literally.
  const std::string directory =
      slash == std::string::npos ? std::string() : word.substr(0, slash + 1);
  const std::string_view pattern = std::string_view(word).substr(directory.size());
  std::vector<std::string> names;
  for (std::string& name : platform.list_directory(directory)) {
    if (matches_pattern(pattern, name) && find_file(platform, directory + name).found) {
      names.push_back(std::move(name));
    }
  }
  if (names.empty()) {
    words.push_back(word);
    return;
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    words.push_back(directory + name);
  }
}

}  // namespace

std::vector<std::string> command_words(Platform& platform, const std::vector<std::string>& given) {
  std::vector<std::string> words;
  if (given.empty()) {
    words.push_back(platform.executable_path());
    return words;
  }
  std::string program = platform.executable_path();
  words.push_back(program.empty() ? given.front() : std::move(program));
  for (std::size_t i = 1; i < given.size(); ++i) {
    if (given[i].find_first_of("*?") != std::string::npos) {
      expand_word(platform, given[i], words);
    } else {
      words.push_back(given[i]);
    }
  }
  return words;
}

}  // namespace velm
