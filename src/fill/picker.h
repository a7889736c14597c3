// The packing rule as the disk loop asks it: the flat picker, or in a run with
// -r the plan that counts what the folders on a row's path cost, with
// --together the plan that keeps each folder's files on one disk where they fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "drives/floppy_formats.h"
#include "packing/file_table.h"
#include "packing/flat_picker.h"
#include "packing/folder_picker.h"
#include "packing/folder_tree.h"
#include "packing/folder_units.h"
#include "packing/room.h"
#include "packing/together_picker.h"
#include "sources/sources.h"

namespace velm {

// A blank disk of the format as a run with --together measures its units against: the root
// short of the entry the volume label takes on a disk the run labels.
inline BlankDisk blank_disk_of_format(unsigned format_kb, bool labelled) {
  const BlankFloppy floppy = blank_floppy(format_kb);
  const auto root_entries = static_cast<std::int64_t>(floppy.root_entries);
  return {.unit = packing_unit(floppy.cluster_bytes),
          .clusters = static_cast<std::int64_t>(floppy.clusters),
          .root_entries = labelled && root_entries > 0 ? root_entries - 1 : root_entries,
          .entries_per_cluster =
              static_cast<std::int64_t>(floppy.cluster_bytes) / costs::directory_entry_bytes};
}

class Picker {
 public:
  // The flat picker, or in a run with -r the folder picker over the rows laid out in the
  // sources' packing tree, with `together` (a blank disk of the run's format) the together
  // picker; the sources must outlive the picker.
  explicit Picker(Sources& sources, const std::optional<BlankDisk>& together = std::nullopt)
      : plan_(make_plan(sources, together)) {}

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
  bool counts_folders() const { return !std::holds_alternative<FlatPicker>(plan_); }
  // What the disk in the drive holds of a folder of the tree now; nothing in a run without -r.
  void set_folder(std::uint32_t folder, const FolderRoom& room) {
    if (FolderPicker* plan = std::get_if<FolderPicker>(&plan_)) {
      plan->set_folder(folder, room);
    } else if (TogetherPicker* together = std::get_if<TogetherPicker>(&plan_)) {
      together->set_folder(folder, room);
    }
  }

 private:
  using Plan = std::variant<FlatPicker, FolderPicker, TogetherPicker>;
  static Plan make_plan(Sources& sources, const std::optional<BlankDisk>& together) {
    if (sources.recursive && together) {
      return Plan(std::in_place_type<TogetherPicker>, sources.table, sources.packing, *together);
    }
    if (sources.recursive) {
      return Plan(std::in_place_type<FolderPicker>, sources.table, sources.packing);
    }
    return Plan(std::in_place_type<FlatPicker>, sources.table);
  }

  Plan plan_;
};

}  // namespace velm
