// Finding a file's entry in the description list of its source directory.
//
// A list has one line per file: the file name first (in double quotes when
// it contains blanks), then its description. A line is the entry of the
// file it names, never of a file merely mentioned in it.
#pragma once

#include <string>
#include <unordered_map>

#include "platform/platform.h"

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

inline constexpr int description_found = 0;
inline constexpr int description_not_listed = 1;
inline constexpr int description_no_list = 2;

// 0 with the entry for path in entry; 1 when the list exists but has no line
// for the file; 2 when there is no readable list. entry is left alone unless
// the result is 0.
int find_description(Platform& platform, DescriptionCache& cache, const std::string& path,
                     std::string& entry);

}  // namespace velm
