/*
 * Looks up the file of each row, stores its size rounded up in two units and attaches a
 * description when one is found. The size also puts the file in a floppy class, noted in a flag;
 * after the loop the flags yield at most one console warning. The table's columns must already
 * hold run.count rows, as they are written by index.
 */
#include "packing/analysis.h"

#include <array>
#include <new>
#include <string>
#include <string_view>

#include "descriptions/description_lookup.h"
#include "platform/file_lookup.h"

namespace velm {

namespace {

// Floppy formats, the most demanding first.
enum FloppyClass { ed_35, hd_35, hd_525, dd_35, no_class };

constexpr std::array<std::string_view, 4> warnings = {
    "\nYou need at least an ED 3.5 disk, because a file bigger than 1.44 Mb has been detected\n",
    "\nYou need at least an HD 3.5 disk, because a file bigger than 1.2 Mb has been detected\n",
    "\nYou need at least an HD 5.25 disk, because a file bigger than 720 kb has been detected\n",
    "\nYou need at least a DD 3.5 disk, because a file bigger than 360 kb has been detected\n",
};

// Tests run from the largest class down, so the first match is the most demanding. The limits mix
// units: 2848 and 2372 count 512-byte units, 714 and 355 count 1024-byte units. A file of
// 1,000,000 bytes has 1954 and 977 of them, so it misses the first two limits and becomes hd_525.
FloppyClass classify(std::int64_t kb_units, std::int64_t sector_units) {
  if (sector_units >= 2848) {
    return ed_35;
  }
  if (sector_units >= 2372) {
    return hd_35;
  }
  if (kb_units >= 714) {
    return hd_525;
  }
  if (kb_units >= 355) {
    return dd_35;
  }
  return no_class;
}

}  // namespace

void analyse_files(RunState& run, Platform& platform) {
  platform.write_console("\nAnalyzing file(s) ...\n");
  std::array<bool, 4> present{};
  FileTable& table = run.table;
  DescriptionCache cache;
  std::string entry;
  for (std::int64_t row = 0; row < run.count; ++row) {
    const auto r = static_cast<std::size_t>(row);
    Description& description = table.descriptions[r];
    description = Description{};
    const std::string& path = path_word(run, row);
    const FileLookup file = find_file(platform, path);
    if (!file.found) {
      table.kb_units[r] = -1;
      table.sector_units[r] = -1;
      --run.remaining;
      continue;
    }
    table.kb_units[r] = static_cast<std::int64_t>(round_up(file.size, 1024));
    table.sector_units[r] = static_cast<std::int64_t>(round_up(file.size, 512));
    // no_class is 4, one past the end of present, so it must not be used as an index.
    if (const FloppyClass floppy = classify(table.kb_units[r], table.sector_units[r]);
        floppy != no_class) {
      present[floppy] = true;
    }
    // Without memory for the entry the file simply has no description.
    try {
      if (find_description(platform, cache, path, entry) == description_found) {
        description.description = entry;
        description.description_length = static_cast<std::int64_t>(entry.size()) + 1;
      }
    } catch (const std::bad_alloc&) {
      // Drops anything half stored, so that the length 0 and the empty text agree.
      description = Description{};
    }
  }
  // The flags follow the enum's order, so the first one set is the most demanding.
  for (std::size_t floppy = 0; floppy < present.size(); ++floppy) {
    if (present[floppy]) {
      platform.write_console(warnings[floppy]);
      break;
    }
  }
}

}  // namespace velm
