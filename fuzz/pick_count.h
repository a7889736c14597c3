// What the two picker targets share: the picks a run may compare (from
// VELM_FUZZ_PICKS; 2000 when unset) and the count of picks compared in
// all, printed at exit under the target's name.
#ifndef VELM_FUZZ_PICK_COUNT_H
#define VELM_FUZZ_PICK_COUNT_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace velm::fuzz {

constexpr std::int64_t default_picks = 2000;

struct PickCount {
  const char* target;
  std::int64_t compared = 0;
  ~PickCount() {
    std::fprintf(stderr, "%s: %lld picks compared\n", target, static_cast<long long>(compared));
  }
};

inline std::int64_t pick_budget() {
  static const std::int64_t budget = [] {
    const char* text = std::getenv("VELM_FUZZ_PICKS");
    return text != nullptr ? std::max<std::int64_t>(1, std::atoll(text)) : default_picks;
  }();
  return budget;
}

}  // namespace velm::fuzz

#endif
