/*
 * Applies the same random inserts, erases and clears to a RankBits and to a plain vector of flags,
 * and after each step compares both over a random range. The vector is scanned in full, so it
 * serves as the reference for the word and tree shortcuts of the class.
 */
#include "packing/rank_bits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <random>
#include <vector>

namespace velm {
namespace {

// Every query against a plain scan of a set of present ranks, through
// inserts and erases, over orders shorter than a word, a few words, and
// a tree of several levels.
TEST(RankBits, AnswersAsAScanOfThePresentRanks) {
  // 63, 64 and 65 end just before, on and just past the edge of a word; 1500 ranks fill 23 words
  // and part of a 24th.
  for (const std::size_t ranks : {1u, 63u, 64u, 65u, 200u, 1500u}) {
    SCOPED_TRACE(ranks);
    std::mt19937_64 random(ranks);
    std::vector<std::uint32_t> rows(ranks);
    std::iota(rows.begin(), rows.end(), 0u);
    std::shuffle(rows.begin(), rows.end(), random);
    RankBits bits;
    // bits keeps only a span, so rows must stay unchanged and outlive the queries below.
    bits.assign(rows);
    std::vector<bool> present(ranks, false);
    const auto pick = [&](std::size_t high) {
      return std::uniform_int_distribution<std::size_t>(0, high)(random);
    };
    for (int step = 0; step < 3000; ++step) {
      const std::size_t rank = pick(ranks - 1);
      // One step in three erases, whether or not the rank is present, so repeated inserts and
      // erases of absent ranks are covered too.
      if (pick(2) == 0) {
        bits.erase(rank);
        present[rank] = false;
      } else {
        bits.insert(rank);
        present[rank] = true;
      }
      if (step % 500 == 499) {
        bits.clear();
        std::fill(present.begin(), present.end(), false);
      }
      // first may equal ranks, which leaves an empty range at the very end.
      const std::size_t first = pick(ranks);
      const std::size_t end = first + pick(ranks - first);
      // From -1, which admits any row, to ranks - 1, which admits none because the rows are 0 to
      // ranks - 1.
      const auto above = static_cast<std::int64_t>(pick(ranks)) - 1;
      std::optional<std::size_t> highest;
      std::optional<std::size_t> lowest;
      std::int64_t max_row = -1;
      for (std::size_t r = first; r < end; ++r) {
        if (!present[r]) {
          continue;
        }
        lowest = lowest ? lowest : r;
        max_row = std::max<std::int64_t>(max_row, rows[r]);
        if (static_cast<std::int64_t>(rows[r]) > above) {
          highest = r;
        }
      }
      ASSERT_EQ(bits.highest(first, end, above), highest) << first << ".." << end;
      ASSERT_EQ(bits.lowest(first, end), lowest) << first << ".." << end;
      ASSERT_EQ(bits.max_row(first, end), max_row) << first << ".." << end;
      ASSERT_EQ(bits.contains(rank), present[rank]);
      ASSERT_EQ(bits.empty(),
                std::none_of(present.begin(), present.end(), [](bool p) { return p; }));
    }
  }
}

}  // namespace
}  // namespace velm
