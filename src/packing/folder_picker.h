// The packing rule of a run with -r over a whole run: next() returns exactly
// the row select_next_file_in_tree would for the folders as last told,
// without a pass over the rows. See doc/packing-folders.md.
//
// Two plans give the same picks at different costs, and the tree chooses:
// NeedPicker keeps every row's term in table order and moves a folder's
// rows by one add per run of them, cheap where a folder's rows of a class
// lie together in the table (as the walk lays most trees out); SpinePicker
// keeps the rows in orders of their keys and moves rows one by one, cheap
// where a folder's folders of many classes come one among the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

#include "packing/file_table.h"
#include "packing/folder_tree.h"
#include "packing/need_picker.h"
#include "packing/room.h"
#include "packing/spine_picker.h"

namespace velm {

enum class FolderPlan : std::uint8_t { chosen, needs, spines };

struct FolderPickerOptions {
  FolderPlan plan = FolderPlan::chosen;
  // As for SpinePicker and NeedPicker.
  std::size_t least_rows_below_top = SpinePicker::least_spine_rows;
  std::size_t least_rows_in_group = NeedPicker::least_group_rows;
};

class FolderPicker {
 public:
  // Rows beyond this never get into a plan.
  static constexpr std::size_t max_rows = NeedPicker::max_rows;
  static_assert(max_rows == SpinePicker::max_rows);

  // Beyond this many runs moved per disk (NeedPicker::runs_per_disk) the
  // spine plan picks: the trees measured weigh 1 to 4 where the need tree is
  // the faster, thousands where the spines are (doc/packing-folders.md).
  static constexpr double most_runs_per_disk = 128;

  using Plan = FolderPlan;
  using Options = FolderPickerOptions;

  // Over the waiting rows of `table` laid out in `tree` (both read while
  // the plan lives; sizes and entries change only through place()). Throws
  // std::invalid_argument when the tree does not fit the table,
  // std::length_error beyond max_rows rows.
  FolderPicker(FileTable& table, const FolderTree& tree, const Options& options = {});

  // What the disk in the drive holds of `folder` now. Until told, the
  // plan holds every folder as blank_disk(…, 0, 16) does: only the root,
  // with no entry free. The rooms told count from the next next() on.
  void set_folder(std::size_t folder, const FolderRoom& room) {
    std::visit([&](auto& plan) { plan.set_folder(folder, room); }, plan_);
  }
  FolderRoom folder(std::size_t folder) const {
    return std::visit([&](const auto& plan) { return plan.folder(folder); }, plan_);
  }

  // The row the rule picks next for `room` (unit 512 or 1024 bytes, else
  // std::invalid_argument; description_bytes >= 0), or nullopt when no
  // waiting row fits. A folder exists on the disk only where its parent
  // does, as on any real disk; the root's entries per cluster serve the
  // folders made anew.
  std::optional<std::size_t> next(const Room& room) {
    return std::visit([&](auto& plan) { return plan.next(room); }, plan_);
  }

  // The row went onto the disk: it is placed for good (place_row on the
  // table). A row that is not waiting is left as it is.
  void place(std::size_t row) {
    std::visit([&](auto& plan) { plan.place(row); }, plan_);
  }
  // The row is not for this disk: next() leaves it out until start_disk().
  void pass_over(std::size_t row) {
    std::visit([&](auto& plan) { plan.pass_over(row); }, plan_);
  }
  // A new disk: the rows passed over come back. Its folders are told by
  // set_folder, before or after.
  void start_disk() {
    std::visit([](auto& plan) { plan.start_disk(); }, plan_);
  }

  std::int64_t waiting() const {
    return std::visit([](const auto& plan) { return plan.waiting(); }, plan_);
  }

  // The bytes the plan holds beside the table and the tree.
  std::size_t memory_bytes() const {
    return std::visit([](const auto& plan) { return plan.memory_bytes(); }, plan_);
  }

  // NeedPicker::runs_per_disk of the tree where it was weighed (no plan
  // forced), else 0.
  double runs_per_disk() const { return runs_per_disk_; }
  // Which of the two plans picks.
  Plan plan() const {
    return std::holds_alternative<NeedPicker>(plan_) ? Plan::needs : Plan::spines;
  }

 private:
  std::variant<NeedPicker, SpinePicker> plan_;
  double runs_per_disk_ = 0;
};

}  // namespace velm
