/*
 * Checks the key arithmetic in two ways: exhaustively over small values against a plain rounding
 * formula, and with tables of hand-written answers near the largest 64-bit count, where that
 * formula would overflow. Both routes build their keys with packing_key() and pass them to fits()
 * or slack(), so the key that stands for an uncountable row is tested together with the functions
 * that read it. The tests share no state.
 */
#include "packing/packing_key.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace velm {
namespace {

// The rule's need, for values small enough not to overflow.
std::int64_t need(std::int64_t size, std::int64_t entry_length, std::int64_t description_bytes,
                  std::int64_t unit) {
  // Adding unit - 1 before the division rounds up. With size 2, entry 5, list 3 and unit 4 this
  // gives 2 + 11 / 4 = 4; the key (3, 1) gives the same through 3 + ceil((3 + 1) / 4).
  return size + (description_bytes + entry_length + unit - 1) / unit;
}

// Every small combination, with units small enough to reach every
// remainder against every description offset: fits() is need <= free,
// slack() >= D is the rule's "does not replace", and the need never falls
// as the key grows.
TEST(PackingKey, AgreesWithTheNeedOnEverySmallCase) {
  // Unit 1 leaves no remainder at all, and 3 and 7 keep the arithmetic from relying on a power of
  // two.
  for (const std::int64_t unit : {1, 2, 3, 4, 7}) {
    for (std::int64_t size = 0; size <= 5; ++size) {
      for (std::int64_t entry = 0; entry <= 3 * unit; ++entry) {
        const PackingKey key = packing_key(size, entry, unit);
        for (std::int64_t d = 0; d <= 3 * unit; ++d) {
          const std::int64_t n = need(size, entry, d, unit);
          // The need is at most 5 + 6 = 11 and at least 0, so -1 to 12 holds a count that is too
          // small and one that is enough for every row and list.
          for (std::int64_t free = -1; free <= 12; ++free) {
            ASSERT_EQ(fits(key, free, d, unit), n <= free)
                << unit << " " << size << " " << entry << " " << d << " " << free;
          }
          // When the later row is too large, slack() is -1, which is below every d here, so the
          // comparison is false even for an empty list.
          for (std::int64_t own = 0; own <= 12; ++own) {
            ASSERT_EQ(slack(own, key, unit) >= d, n <= own)
                << unit << " " << size << " " << entry << " " << d << " " << own;
          }
          for (std::int64_t other_size = 0; other_size <= 5; ++other_size) {
            for (std::int64_t other_entry = 0; other_entry <= 3 * unit; ++other_entry) {
              // Different keys may share a need, hence "at most" and not "less": at unit 4 with no
              // list, (1, 1) and (1, 2) both need 2 clusters.
              if (packing_key(other_size, other_entry, unit) < key) {
                ASSERT_LE(need(other_size, other_entry, d, unit), n);
              }
            }
          }
        }
      }
    }
  }
}

constexpr std::int64_t max = max_count;

// The defaults describe an empty row on the largest disk with no list, so a case names only what
// differs. Its expected answer is false unless it says otherwise.
struct FitCase {
  const char* name;
  std::int64_t size = 0;
  std::int64_t entry_length = 0;
  std::int64_t unit = 512;
  std::int64_t description_bytes = 0;
  std::int64_t free_clusters = max;
  bool fits = false;
};

// The limit cases meet the overflow guard in packing_key(): for size max - 3 and five whole units
// the key becomes (max, unit), whose remainder alone takes one more cluster, so even max free
// clusters are too few.
TEST(PackingKey, FitsAtTheLimitsOfTheCounts) {
  const std::vector<FitCase> cases = {
      {.name = "the largest size, no entry: fits the largest disk", .size = max, .fits = true},
      {.name = "the largest size with an entry needs one more", .size = max, .entry_length = 1},
      {.name = "one less with an entry: exactly the largest disk",
       .size = max - 1,
       .entry_length = 1,
       .fits = true},
      {.name = "one less with an entry and a list that takes one more cluster",
       .size = max - 1,
       .entry_length = 1,
       .description_bytes = 512},
      {.name = "size plus the entry's whole units beyond any count never fits",
       .size = max - 3,
       .entry_length = 5 * 512},
      {.name = "...even at one byte a unit", .size = max - 3, .entry_length = 5 * 512, .unit = 1},
      {.name = "the longest entry alone, rounded up",
       .entry_length = max,
       .unit = 1024,
       .free_clusters = max / 1024 + 1,
       .fits = true},
      {.name = "the longest entry alone, one cluster short",
       .entry_length = max,
       .unit = 1024,
       .free_clusters = max / 1024},
      {.name = "the longest list alone",
       .description_bytes = max,
       .free_clusters = max / 512 + 1,
       .fits = true},
      {.name = "negative free clusters", .free_clusters = -1},
      {.name = "the most negative free clusters", .free_clusters = -max - 1},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fits(packing_key(c.size, c.entry_length, c.unit), c.free_clusters,
                   c.description_bytes, c.unit),
              c.fits);
  }
}

struct SlackCase {
  const char* name;
  std::int64_t own_units = 0;
  std::int64_t later_size = 0;
  std::int64_t later_entry = 0;
  std::int64_t description_bytes = 0;
  bool needs_at_most_own = false;  // the later row does not replace a pick of own_units
};

// At 512 bytes a unit. 2^63 bytes are 2^54 units, one more than max / 512.
TEST(PackingKey, SlackAtTheLimitsOfTheCounts) {
  // The largest count that slack() still multiplies out in unsigned arithmetic; one unit more
  // returns max_count early. The product 2^63 less 511 is max - 510, so the two cases that use it
  // lie on either side of equality.
  constexpr std::int64_t units_of_2_63 = max / 512 + 1;
  const std::vector<SlackCase> cases = {
      {.name = "the largest own size against nothing, the longest list",
       .own_units = max,
       .description_bytes = max,
       .needs_at_most_own = true},
      {.name = "2^63 bytes against 511 bytes: 2^63 - 511 bytes of slack",
       .own_units = units_of_2_63,
       .later_entry = 511,
       .description_bytes = max - 510,
       .needs_at_most_own = true},
      {.name = "...and one list byte more replaces",
       .own_units = units_of_2_63,
       .later_entry = 511,
       .description_bytes = max - 509},
      {.name = "the later row is larger", .own_units = 10, .later_size = 11},
      {.name = "equal size, no entry, no list",
       .own_units = 10,
       .later_size = 10,
       .needs_at_most_own = true},
      {.name = "equal size and a list byte",
       .own_units = 10,
       .later_size = 10,
       .description_bytes = 1},
      {.name = "a later row beyond any count",
       .own_units = max,
       .later_size = max,
       .later_entry = 512},
  };
  for (const SlackCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PackingKey later = packing_key(c.later_size, c.later_entry, 512);
    // Only the comparison is checked, not the slack itself, because slack() saturates at both ends
    // and callers depend on nothing but which side of the list's bytes it falls.
    EXPECT_EQ(slack(c.own_units, later, 512) >= c.description_bytes, c.needs_at_most_own);
  }
}

}  // namespace
}  // namespace velm
