// The packing rule as the disk loop asks it: the flat picker, or in a run with
// -r the plan that counts what the folders on a row's path cost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

#include "packing/file_table.h"
#include "packing/flat_picker.h"
#include "packing/folder_picker.h"
#include "packing/folder_tree.h"
#include "packing/room.h"
#include "sources/sources.h"

namespace velm {

class Picker {
 public:
  // The flat picker, or in a run with -r the folder picker over the rows laid out in the
  // sources' packing tree; the sources must outlive the picker.
  explicit Picker(Sources& sources) : plan_(make_plan(sources)) {}

  // The row the rule picks next for `room`, or nullopt when none fits.
  std::optional<std::size_t> next(const Room& room) {
    return std::visit([&](auto& plan) { return plan.next(room); }, plan_);
  }
  // The row went onto the disk, or failed for good.
  void place(std::size_t row) {
    std::visit([&](auto& plan) { plan.place(row); }, plan_);
  }
  // The row is not for this disk.
  void pass_over(std::size_t row) {
    std::visit([&](auto& plan) { plan.pass_over(row); }, plan_);
  }
  // A new disk: the rows passed over come back.
  void start_disk() {
    std::visit([](auto& plan) { plan.start_disk(); }, plan_);
  }
  std::int64_t waiting() const {
    return std::visit([](const auto& plan) { return plan.waiting(); }, plan_);
  }

  // True in a run with -r, whose rule counts folders.
  bool counts_folders() const { return std::holds_alternative<FolderPicker>(plan_); }
  // What the disk in the drive holds of a folder of the tree now; nothing in a run without -r.
  void set_folder(std::uint32_t folder, const FolderRoom& room) {
    if (FolderPicker* plan = std::get_if<FolderPicker>(&plan_)) {
      plan->set_folder(folder, room);
    }
  }

 private:
  using Plan = std::variant<FlatPicker, FolderPicker>;
  static Plan make_plan(Sources& sources) {
    if (sources.recursive) {
      return Plan(std::in_place_type<FolderPicker>, sources.table, sources.packing);
    }
    return Plan(std::in_place_type<FlatPicker>, sources.table);
  }

  Plan plan_;
};

}  // namespace velm
