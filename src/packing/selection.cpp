#include "packing/selection.h"

#include <string>
#include <vector>

#include "descriptions/description_append.h"

namespace velm {

bool select_next_file(RunState& run, Platform& platform, bool cluster_is_512,
                      std::int64_t free_clusters, std::int64_t& chosen) {
  const std::uint64_t unit = unit_bytes(cluster_is_512);
  FileTable& table = run.table;
  const std::vector<std::int64_t>& size = cluster_is_512 ? table.sector_units : table.kb_units;

  // best holds the pick's own units while candidates are compared by need:
  // that is the rule, overhead and all.
  std::int64_t best = -1;
  std::int64_t pick = -1;
  for (std::int64_t i = 0; i < run.count; ++i) {
    const auto row = static_cast<std::size_t>(i);
    if (size[row] < 0) {
      continue;
    }
    const std::int64_t t = run.description_bytes + table.descriptions[row].description_length;
    const std::int64_t extra =
        static_cast<std::int64_t>(round_up(static_cast<std::uint64_t>(t), unit));
    const std::int64_t need = size[row] + extra;
    if (need > free_clusters || need <= best) {
      continue;
    }
    pick = i;
    best = size[row];
  }

  if (pick == -1) {
    run.last_unused = static_cast<std::uint64_t>(free_clusters) * unit;
    chosen = -1;
    return false;
  }

  const auto row = static_cast<std::size_t>(pick);
  Description& description = table.descriptions[row];
  if (description.description_length != 0) {
    // Counted whether or not the append succeeds.
    run.description_bytes += description.description_length;
    append_description(platform, drive_letter(run), description.description);
  }
  table.kb_units[row] = -1;
  table.sector_units[row] = -1;
  description.description_length = 0;
  std::string().swap(description.description);
  chosen = pick;
  return true;
}

}  // namespace velm
