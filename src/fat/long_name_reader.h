// The long name that a run of long-name entries spells, read in disk order
// and checked entry by entry against their order numbers and checksum; a
// run that breaks off spells nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fat/dir_entry.h"

namespace velm::fat {

// The 11 bytes of a short entry's name.
ShortName short_name_of(entry::ConstBytes bytes);
bool long_entry(entry::ConstBytes bytes);

class LongNameReader {
 public:
  void reset() { reading_ = false; }
  // Takes the long-name entry at `slot`.
  void read(entry::ConstBytes bytes, std::uint32_t slot);
  // The long name of the short entry that follows the run, and in `first`
  // the run's first entry: empty when the run does not belong to it or
  // spells no name.
  std::u16string_view name_for(entry::ConstBytes bytes, std::uint32_t& first) const;

 private:
  bool reading_ = false;  // within a run of long-name entries
  std::uint32_t expected_ = 0;
  std::uint8_t checksum_ = 0;
  std::uint32_t first_ = 0;
  std::u16string units_;
};

}  // namespace velm::fat
