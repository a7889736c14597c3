/*
 * Folds ASCII by arithmetic and finds other code points by binary search over sorted runs, each
 * with one delta.
 */
#include "fat/case_folding.h"

#include <algorithm>

#include "fat/case_folding_table.h"

namespace velm::fat {

char32_t fold_case(char32_t c) {
  if (c < 0x80) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
  }
  const FoldingRun* end = folding_runs + folding_run_count;
  // The first run that ends at or after c.
  const FoldingRun* run = std::lower_bound(
      folding_runs, end, c, [](const FoldingRun& r, char32_t code) { return r.last < code; });
  // A run of stride 2 from 0x100 would fold 0x100 and 0x102 but return 0x101, at distance 1,
  // unchanged.
  if (run == end || c < run->first || (c - run->first) % run->stride != 0) {
    return c;
  }
  return static_cast<char32_t>(static_cast<std::int64_t>(c) + run->delta);
}

std::u32string fold_case(std::u32string_view text) {
  std::u32string folded(text);
  for (char32_t& c : folded) {
    c = fold_case(c);
  }
  return folded;
}

}  // namespace velm::fat
