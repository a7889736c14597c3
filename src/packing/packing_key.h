// A waiting row's cost as one ordered key that does not depend on the disk.
//
// A row of `size` units whose entry is L = q * unit + r bytes (0 <= r < unit)
// gets the key (size + q, r): size * unit + L bytes, kept as a pair so that
// no product of a count and the unit is formed. On a disk whose list counts
// D bytes so far the row needs size + ceil((D + L) / unit) =
// units + ceil((D + r) / unit) clusters, which grows with the key whatever
// D is: the rows that fit are those up to one key.
#pragma once

#include <compare>
#include <cstdint>
#include <limits>

namespace velm {

inline constexpr std::int64_t max_count = std::numeric_limits<std::int64_t>::max();

struct PackingKey {
  std::int64_t units = 0;
  std::int64_t remainder = 0;  // below the unit; the unit itself marks a key that never fits

  friend constexpr auto operator<=>(const PackingKey&, const PackingKey&) = default;
};

// The key of a row of `size` units with an entry of `entry_length` bytes
// (both >= 0). When size + q is beyond any free cluster count the row can
// never be picked, and the key says so instead of overflowing.
constexpr PackingKey packing_key(std::int64_t size, std::int64_t entry_length, std::int64_t unit) {
  const std::int64_t whole = entry_length / unit;
  if (size > max_count - whole) {
    return {max_count, unit};
  }
  return {size + whole, entry_length % unit};
}

// Clusters a disk must add to the key's units for the list as it would be:
// ceil((description_bytes + remainder) / unit), without overflow.
constexpr std::int64_t list_units(const PackingKey& key, std::int64_t description_bytes,
                                  std::int64_t unit) {
  return description_bytes / unit + (description_bytes % unit + key.remainder + unit - 1) / unit;
}

// Whether the row fits into `free_clusters` with `description_bytes` (>= 0)
// already counted on the disk.
constexpr bool fits(const PackingKey& key, std::int64_t free_clusters,
                    std::int64_t description_bytes, std::int64_t unit) {
  return free_clusters >= 0 &&
         key.units <= free_clusters - list_units(key, description_bytes, unit);
}

// own_units * unit minus the later row's key in bytes, saturated to
// [-1, max_count]: the later row needs at most own_units clusters exactly
// when this is at least the disk's description_bytes (>= 0). It is the
// rule's test of whether a later row replaces a pick of own_units, with D
// taken out of it.
constexpr std::int64_t slack(std::int64_t own_units, const PackingKey& later, std::int64_t unit) {
  const std::int64_t whole = own_units - later.units;  // both >= 0: no overflow
  if (whole < 0) {
    return -1;
  }
  if (whole - 1 > max_count / unit) {
    return max_count;
  }
  // At most max_count + unit here, which unsigned arithmetic holds.
  const std::uint64_t bytes = static_cast<std::uint64_t>(whole) * static_cast<std::uint64_t>(unit);
  const auto remainder = static_cast<std::uint64_t>(later.remainder);
  if (bytes < remainder) {
    return -1;
  }
  const std::uint64_t left = bytes - remainder;
  return left > static_cast<std::uint64_t>(max_count) ? max_count : static_cast<std::int64_t>(left);
}

}  // namespace velm
