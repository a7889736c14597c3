/*
 * Works out from a series' log what the disks should hold, and checks that the log accounts for
 * the sources. Both functions take the names logged for each disk; a caller can compare the first
 * one's result with the real contents.
 */
#include "e2e/series_checks.h"

#include <set>

namespace velm::e2e {

std::vector<Files> expected_disks(const std::vector<std::vector<std::string>>& logged,
                                  const Files& sources, const Files& entries) {
  std::vector<Files> disks;
  for (const std::vector<std::string>& names : logged) {
    Files disk;
    std::string list;
    for (const std::string& name : names) {
      const auto source = sources.find(name);
      // An unknown name gets a marker as its contents, so a later comparison shows which name was
      // wrong.
      disk[name] = source == sources.end() ? "<not a source: " + name + ">" : source->second;
      if (const auto entry = entries.find(name); entry != entries.end()) {
        list += entry->second;
      }
    }
    // A disk whose files have no entries is expected to have no list at all.
    if (!list.empty()) {
      disk["DESCRIPT.ION"] = list;
    }
    disks.push_back(disk);
  }
  return disks;
}

::testing::AssertionResult each_placed_once(const std::vector<std::vector<std::string>>& logged,
                                            const Files& sources) {
  // Multisets keep repeats, so a file logged twice fails just as a missing one does.
  std::multiset<std::string> placed;
  for (const std::vector<std::string>& names : logged) {
    placed.insert(names.begin(), names.end());
  }
  std::multiset<std::string> all;
  for (const auto& [name, bytes] : sources) {
    all.insert(name);
  }
  if (placed != all) {
    return ::testing::AssertionFailure() << "the log names " << placed.size() << " files for "
                                         << all.size() << " sources, or other ones";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace velm::e2e
