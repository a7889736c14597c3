#include "sources/same_paths.h"

#include <algorithm>
#include <functional>
#include <tuple>

#include "drives/disk_names.h"

namespace velm {

namespace {

// A name of the disk: a folder of the chart, or a row.
struct Named {
  std::uint32_t holder = 0;  // the chart folder it stands in
  std::size_t hash = 0;      // of its key there
  bool folder = false;
  std::size_t index = 0;  // the chart folder, or the row
};

}  // namespace

std::size_t name_same_paths(Sources& sources) {
  std::vector<Named> names;
  for (std::uint32_t folder = 1; folder < sources.chart.size(); ++folder) {
    const ChartFolder& chart = sources.chart[folder];
    names.push_back(
        {chart.parent, std::hash<std::string>()(disk_name_key(chart.name)), true, folder});
  }
  for (std::size_t row = 0; row < sources.rows.size(); ++row) {
    // Files named directly keep the rule of a run without -r: the later waits for a disk.
    if (sources.is_folder(row) || !sources.table.is_waiting(row) ||
        sources.tree.files[sources.rows[row].index].folder == disk_root) {
      continue;
    }
    names.push_back({sources.disk_folder(row),
                     std::hash<std::string>()(disk_name_key(sources.disk_name(row))), false, row});
  }
  std::stable_sort(names.begin(), names.end(), [](const Named& a, const Named& b) {
    return std::tie(a.holder, a.hash) < std::tie(b.holder, b.hash);
  });
  const auto key_of = [&](const Named& named) {
    return disk_name_key(named.folder ? std::string_view(sources.chart[named.index].name)
                                      : sources.disk_name(named.index));
  };
  // One folder named twice (a tree and the same tree again) is one source.
  const auto same_source = [&](const Named& a, const Named& b) {
    if (!a.folder || !b.folder) {
      return false;
    }
    const WalkedFolder& one = sources.tree.folders[sources.walked_folders[a.index]];
    const WalkedFolder& two = sources.tree.folders[sources.walked_folders[b.index]];
    return one.inode != 0 && one.device == two.device && one.inode == two.inode;
  };
  const auto source_of = [&](const Named& named) {
    return named.folder ? sources.folder_source_path(static_cast<std::uint32_t>(named.index))
                        : sources.source_path(named.index);
  };
  std::size_t found = 0;
  for (std::size_t first = 0; first < names.size();) {
    std::size_t end = first + 1;
    while (end < names.size() && names[end].holder == names[first].holder &&
           names[end].hash == names[first].hash) {
      ++end;
    }
    // Within one hash, each name against the first of its key.
    std::vector<bool> told(end - first, false);
    for (std::size_t a = first; a < end; ++a) {
      if (told[a - first]) {
        continue;
      }
      const std::string key = key_of(names[a]);
      for (std::size_t b = a + 1; b < end; ++b) {
        if (!told[b - first] && key_of(names[b]) == key && !same_source(names[a], names[b])) {
          told[b - first] = true;
          sources.warnings.push_back(
              {SourceWarningKind::same_fat_path, source_of(names[a]), 0, source_of(names[b])});
          ++found;
        }
      }
    }
    first = end;
  }
  return found;
}

void name_long_dos_paths(Sources& sources) {
  std::vector<std::size_t> length(sources.chart.size(), 0);
  for (std::uint32_t folder = 1; folder < sources.chart.size(); ++folder) {
    length[folder] =
        length[sources.chart[folder].parent] + 1 + dos_name_length(sources.chart[folder].name);
  }
  std::int64_t count = 0;
  std::size_t first = 0;
  for (std::size_t row = 0; row < sources.rows.size(); ++row) {
    if (sources.table.is_waiting(row) && length[sources.disk_folder(row)] > dos_folders_length) {
      first = count == 0 ? row : first;
      ++count;
    }
  }
  if (count != 0) {
    sources.warnings.push_back({SourceWarningKind::long_dos_paths,
                                sources.log_name(first),
                                static_cast<int>(count),
                                {},
                                {}});
  }
}

}  // namespace velm
