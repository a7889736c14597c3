// The packing rule of a run with -r --together as one plain pass over the
// rows and the units at every pick: the reference that the together picker
// (together_picker.h) is checked against by the tests and the fuzz target,
// as select_next_file_in_tree is for the folder picker.
//
// The rule (doc/packing-together.md): while a unit is open on the disk, its
// waiting rows come in row order, each when it fits by the packing rule
// (one that does not when its turn comes waits for a later disk, as one the
// disk passes over does); the unit closes after its last row. Otherwise the
// unit of the greatest need that fits (unit_need; on a tie the greater key,
// then the first unit) opens when its need is at least the need of the row
// the packing rule picks among the rows placed alone
// (select_next_file_in_tree); else that row is the pick. A unit that closes
// with rows left waits, with them, for the next disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "packing/file_table.h"
#include "packing/folder_tree.h"
#include "packing/folder_units.h"
#include "packing/room.h"

namespace velm {

// The best unit that fits: its index, need and key.
struct UnitChoice {
  std::uint32_t unit = 0;
  std::int64_t need = 0;
  std::int64_t key = 0;
};

// Whether `a` goes before `b`: the greater need, then the greater key, then the first unit.
constexpr bool better_unit(const UnitChoice& a, const UnitChoice& b) {
  if (a.need != b.need) {
    return a.need > b.need;
  }
  if (a.key != b.key) {
    return a.key > b.key;
  }
  return a.unit < b.unit;
}

class TogetherReference {
 public:
  // Over the waiting rows of `table` in `tree` (both read while it lives), the units those of
  // `blank`.
  TogetherReference(FileTable& table, const FolderTree& tree, const BlankDisk& blank);

  void set_folder(std::size_t folder, const FolderRoom& room) { disk_[folder] = room; }
  std::optional<std::size_t> next(const Room& room);
  void place(std::size_t row);
  void pass_over(std::size_t row);
  void start_disk();
  std::int64_t waiting() const { return table_.waiting; }
  const FolderUnits& units() const { return units_; }

 private:
  enum class UnitState : std::uint8_t { waiting, open, closed };

  bool live(std::size_t row) const { return table_.is_waiting(row) && !passed_over_[row]; }
  std::optional<UnitChoice> best_unit(const Room& room) const;
  std::optional<std::size_t> next_of_open(const Room& room);

  FileTable& table_;
  const FolderTree& tree_;
  FolderUnits units_;
  std::vector<FolderRoom> disk_;
  std::vector<FolderRoom> roomy_;  // what the units' keys are measured on
  std::vector<bool> passed_over_;
  std::vector<UnitState> state_;
  std::optional<std::uint32_t> open_;
  std::size_t cursor_ = 0;  // in the open unit's rows
};

}  // namespace velm
