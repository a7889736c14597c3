// The units of a run with -r --together: a folder whose files (those it
// holds directly, with their description lines) fit on a blank disk of the
// run's format together with the folder's chain goes onto one disk as a
// whole. See doc/packing-together.md.
//
// A unit's need on a disk is what the disk must have free so that each of
// its rows, copied one after the other, still fits by the packing rule when
// its turn comes: the rows' own units, the rule's list units for every line
// of the disk with the unit's lines and the lines of the folders it makes,
// the folders term of one run of all the unit's entries (path_clusters), and
// the clusters its lines may add to the lists on the disk, which the free
// clusters the rule compares with lose as the lines are written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "packing/file_table.h"
#include "packing/folder_tree.h"
#include "packing/room.h"

namespace velm {

// A blank disk of the run's format, as the units are measured against.
struct BlankDisk {
  std::uint64_t unit = small_unit;  // the packing unit of its clusters
  std::int64_t clusters = 0;        // free on the blank disk
  std::int64_t root_entries = 0;    // free in its root
  std::int64_t entries_per_cluster = 16;
};

// What a unit's waiting rows add up to, in one packing unit.
struct UnitSums {
  std::int64_t rows = 0;
  std::int64_t units = 0;       // their own units
  std::int64_t line_bytes = 0;  // their description lengths, as the rule counts them
  std::int64_t lines = 0;       // the rows with a line
  std::int64_t entries = 0;     // their name entries
};

// The units of a tree, found once.
struct FolderUnits {
  std::vector<std::uint32_t> folder;      // per unit: its folder
  std::vector<std::uint32_t> rows_begin;  // per unit and one past: its rows in `rows`
  std::vector<std::uint32_t> rows;        // the units' rows, each unit's in row order
  std::vector<std::uint32_t> of_row;      // per row: its unit + 1, 0 for a row placed alone
  std::vector<std::uint32_t> of_folder;   // per folder: its unit + 1, 0 for none

  std::size_t size() const { return folder.size(); }
  std::span<const std::uint32_t> rows_of(std::size_t unit) const {
    return {rows.data() + rows_begin[unit], rows.data() + rows_begin[unit + 1]};
  }
};

// Counts beyond this are as good as endless: sums stop there, so that they never overflow.
inline constexpr std::int64_t endless_units = std::int64_t{1} << 60;
// The greatest key of a unit (unit_key): one of endless units.
inline constexpr std::int64_t endless_key = std::int64_t{1} << 62;

// The sums of the rows of `rows` that are waiting and for which `live` holds, in `unit`.
template <typename Live>
UnitSums unit_sums(const FileTable& table, const FolderTree& tree,
                   std::span<const std::uint32_t> rows, std::uint64_t unit, Live live) {
  const std::vector<std::int64_t>& size = unit == small_unit ? table.sector_units : table.kb_units;
  UnitSums sums;
  const auto add = [](std::int64_t& sum, std::int64_t more) {
    sum = more >= endless_units - sum ? endless_units : sum + more;
  };
  for (const std::uint32_t row : rows) {
    if (size[row] < 0 || !live(row)) {
      continue;
    }
    ++sums.rows;
    add(sums.units, size[row]);
    const std::int64_t length = table.descriptions[row].description_length;
    if (length > 0) {
      add(sums.line_bytes, length);
      ++sums.lines;
    }
    sums.entries += tree.row_name_entries[row];
  }
  return sums;
}

// The bytes the lines of the folders made anew on `disk` on the way to `folder` add to its
// description bytes (their lists' clusters are in path_clusters).
std::int64_t made_line_bytes(const FolderTree& tree, std::span<const FolderRoom> disk,
                             std::uint32_t folder);

// The unit's need on a disk whose folders are `disk` and whose room is `room`, for the rows
// of `sums` in `folder`; the lines of the folders made on the way add their lengths to the
// disk's description bytes. nullopt when the folders on the way cannot take the unit's
// entries.
std::optional<std::int64_t> unit_need(const FolderTree& tree, std::span<const FolderRoom> disk,
                                      const Room& room, std::uint32_t folder, const UnitSums& sums);

// A disk that holds only its root, with room there for any name: what a unit's key and the
// greatest need of the units of one parent are measured on.
std::vector<FolderRoom> roomy_blank_disk(std::size_t folders);

// The unit's key: the part of its need that is the same on every disk where its folder is
// made anew, in bytes of `unit` (its units, its folder's clusters and its lists' clusters
// times the unit, and its lines' and its folder's line's bytes). On such a disk the need is
// ceil((key + description bytes + the lines of the folders made above it) / unit) plus the
// folders term of its folder's name in its parent. Its folder's clusters are what
// path_clusters charges for it made anew on `roomy` (roomy_blank_disk), beyond its parent's.
std::int64_t unit_key(const FolderTree& tree, std::span<const FolderRoom> roomy, std::uint64_t unit,
                      std::int64_t per_cluster, std::uint32_t folder, const UnitSums& sums);

// The rule's need of a row placed alone (own units, list units, folders term), or nullopt
// when its folders cannot take it.
std::optional<std::int64_t> row_need(const FileTable& table, const FolderTree& tree,
                                     std::span<const FolderRoom> disk, const Room& room,
                                     std::size_t row);

// The folders whose files fit on `blank` with their chain, in folder order. A folder of the
// root's rows, of an empty folder's row, or of a row too large for any disk is none.
FolderUnits find_units(const FileTable& table, const FolderTree& tree, const BlankDisk& blank);

// Bytes over units, rounded up, for counts that stay below endless_units.
constexpr std::int64_t units_of(std::int64_t bytes, std::uint64_t unit) {
  return static_cast<std::int64_t>(round_up(static_cast<std::uint64_t>(bytes), unit));
}

}  // namespace velm
