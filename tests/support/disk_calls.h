// For the tests of the drives: the disk loop's calls on a disk, one at a
// time, in the shapes the tests check (an errno, as a Status).
#pragma once

#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "drives/drive.h"

namespace velm {

// The chart of a run without -r: only the root.
inline const FolderChart& root_only() {
  static const FolderChart chart{ChartFolder{}};
  return chart;
}

inline Status status_of(const DiskOutcome& outcome) {
  return outcome.ok() ? Status() : Status(fail(outcome.error));
}

// Disk `number` of the drive, its folders those of the chart.
inline Result<std::unique_ptr<Disk>> load_disk(Drive& drive, std::int64_t number,
                                               const FolderChart& chart = root_only()) {
  return drive.load(number, chart);
}

// The source copied to `name` in the chart folder, as the loop copies it.
inline Status copy_in(Disk& disk, const SourceFile& source, std::string_view name,
                      std::uint32_t folder = 0) {
  Place place = disk.place(folder, name);
  return status_of(disk.copy_in(place, source, [] {}));
}

// An empty file of `source` copied to `name` in the chart folder, its folders made first.
inline Status copy_in_made(Disk& disk, std::uint32_t folder, std::string_view name,
                           const std::string& source) {
  Place place = disk.place(folder, name);
  std::vector<std::uint32_t> made;
  if (const DiskOutcome folders = disk.make_folders(place, made); !folders.ok()) {
    return status_of(folders);
  }
  return status_of(disk.copy_in(place, {source, 0}, [] {}));
}

inline Status put_line(Disk& disk, std::string_view entry, std::uint32_t folder = 0) {
  return status_of(disk.put_line(folder, entry));
}

inline Status take_back_line(Disk& disk) { return status_of(disk.take_back_line()); }

// EACCES when the disk holds a file of the name that must not be replaced.
inline Status may_replace(Disk& disk, std::string_view name, std::uint32_t folder = 0) {
  return disk.place(folder, name).target.protected_file ? Status(fail(EACCES)) : Status();
}

}  // namespace velm
