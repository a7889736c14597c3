// Finding a file's entry in the description list of its source directory.
//
// A list has one line per file: the file name first (in double quotes when
// it contains blanks), then its description. A line is the entry of the
// file it names, never of a file merely mentioned in it.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "os/platform.h"

namespace velm {

// One directory's list, read once: the wanted names with their first line.
struct DescriptionIndex {
  bool list_found = false;                               // false: missing or unreadable
  FileStatus list;                                       // the list file that was read
  std::unordered_map<std::string, std::string> entries;  // name -> entry
};

// The lists read so far in this run, by directory as written in the path
// words. The lists do not change while the files are analysed.
struct DescriptionCache {
  DescriptionCache() = default;
  // The files the run will look up: a list read keeps the lines of those of
  // its directory and no others. A name looked up in a directory whose list
  // is not read yet is added then.
  explicit DescriptionCache(const std::vector<std::string>& paths);

  std::unordered_map<std::string, DescriptionIndex> directories;
  std::unordered_map<std::string, std::unordered_set<std::string>> wanted;  // by directory
};

enum class EntryLookup {
  found,       // the entry is there
  not_listed,  // the list exists but has no line for the file
  no_list,     // there is no readable list
};

struct DescriptionEntry {
  EntryLookup outcome = EntryLookup::no_list;
  std::string entry;  // "" unless found
};

// The entry of the file path names, from the list of its directory.
DescriptionEntry find_description(Platform& platform, DescriptionCache& cache,
                                  const std::string& path);

}  // namespace velm
