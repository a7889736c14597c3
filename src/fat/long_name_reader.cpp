/*
 * Gathers the name units of a run of long-name entries, which lie on disk from the highest order
 * number down to 1, just before their short entry. read() takes one entry at a time and gives the
 * run up at the first that does not fit; name_for() matches the run to its short entry by
 * checksum. The view it returns points into units_, so it holds only until the next read().
 */
#include "fat/long_name_reader.h"

#include <algorithm>

namespace velm::fat {
namespace {

constexpr std::uint8_t order_mask = 0x1F;

}  // namespace

ShortName short_name_of(entry::ConstBytes bytes) {
  ShortName name;
  std::copy_n(bytes.begin(), short_name_length, name.begin());
  return name;
}

bool long_entry(entry::ConstBytes bytes) {
  return (bytes[entry::attributes] & entry::long_name_mask) == entry::long_name;
}

void LongNameReader::read(entry::ConstBytes bytes, std::uint32_t slot) {
  const std::uint8_t order = bytes[entry::order] & order_mask;
  if ((bytes[entry::order] & entry::last_long_entry) != 0) {
    if (order == 0 || order > entry::max_long_entries) {
      reset();
      return;
    }
    reading_ = true;
    expected_ = order;
    checksum_ = bytes[entry::long_checksum];
    first_ = slot;
    // Order numbers fall, so a run of 3 fills its last third first; the buffer needs its full size
    // now.
    units_.assign(std::size_t{order} * entry::units_per_long_entry, entry::name_padding);
  } else if (!reading_ || order == 0 || order + 1u != expected_ ||
             bytes[entry::long_checksum] != checksum_) {
    reset();
    return;
  }
  expected_ = order;
  entry::long_entry_units(bytes, std::span<char16_t>(units_).subspan(
                                     std::size_t{order - 1u} * entry::units_per_long_entry,
                                     entry::units_per_long_entry));
}

std::u16string_view LongNameReader::name_for(entry::ConstBytes bytes, std::uint32_t& first) const {
  // expected_ is 1 only once the entry of order 1 has been read, so a run cut short gives no name.
  if (!reading_ || expected_ != 1 || entry::checksum(short_name_of(bytes)) != checksum_) {
    return {};
  }
  first = first_;
  const std::u16string_view units(units_);
  return units.substr(0, units.find(entry::name_end));
}

}  // namespace velm::fat
