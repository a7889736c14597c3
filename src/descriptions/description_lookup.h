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

// The lists read so far, by directory as written in the path words. The
// lists do not change while the files are looked up.
struct DescriptionCache {
  DescriptionCache() = default;
  // The files that will be looked up: a list read keeps the lines of those
  // of its directory and no others. A name looked up in a directory whose
  // list is not read yet is added then.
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

// The entries of the files at `rows` of paths, each directory's list read
// once: `found(row, entry)` for every row whose file its list describes, an
// entry held nowhere else (a row for which memory runs short for a copy of
// its entry gets none). The list files read are added to lists_read.
void read_descriptions(Platform& platform, const std::vector<std::string>& paths,
                       const std::vector<std::size_t>& rows,
                       const std::function<void(std::size_t row, std::string entry)>& found,
                       std::vector<FileStatus>& lists_read);

}  // namespace velm
