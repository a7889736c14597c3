// The floppy formats velm can write as images.
#pragma once

#include <cstdint>
#include <vector>

namespace velm {

// The format of new images and of a dry run unless --format says otherwise.
inline constexpr unsigned default_format_kb = 1440;

// True for a format of the table, by its capacity in KB (160 ... 2880).
bool is_floppy_format(unsigned kb);

// The capacities in KB of every format, smallest first.
std::vector<unsigned> floppy_format_sizes();

// What a blank floppy of a format of the table holds.
struct BlankFloppy {
  std::uint64_t clusters = 0;
  std::uint64_t cluster_bytes = 0;
  std::uint64_t root_entries = 0;
};
BlankFloppy blank_floppy(unsigned kb);

}  // namespace velm
