// Finding a file's entry in the description list of its source directory.
//
// A list has one line per file: the file name first (in double quotes when
// it contains blanks), then its description. A line is the entry of the
// file it names, never of a file merely mentioned in it.
#pragma once

#include <string>
#include <unordered_map>

#include "os/platform.h"

namespace velm {

// One directory's list, parsed once: each name with its first line.
struct DescriptionIndex {
  bool list_found = false;                               // false: missing or unreadable
  std::unordered_map<std::string, std::string> entries;  // name -> entry
};

// The lists read so far in this run, by directory as written in the path
// words. The lists do not change while the files are analysed.
struct DescriptionCache {
  std::unordered_map<std::string, DescriptionIndex> directories;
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
