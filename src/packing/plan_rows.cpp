#include "packing/plan_rows.h"

#include <stdexcept>

namespace velm {

void check_plan_input(const FileTable& table, const FolderTree& tree, std::size_t max_rows) {
  if (!is_valid_tree(tree, table.rows())) {
    throw std::invalid_argument("the folder tree does not fit the file table");
  }
  if (table.rows() > max_rows || tree.folders.size() > max_rows) {
    throw std::length_error("too many rows for a folder picker");
  }
}

void check_plan_unit(const Room& room) {
  if (room.unit != small_unit && room.unit != large_unit) {
    throw std::invalid_argument("a folder picker packs in units of 512 or 1024 bytes");
  }
}

std::vector<PlanRowState> initial_row_states(const FileTable& table) {
  std::vector<PlanRowState> states(table.rows(), PlanRowState::gone);
  for (std::size_t row = 0; row < table.rows(); ++row) {
    if (table.is_waiting(row)) {
      states[row] = PlanRowState::waiting;
    }
  }
  return states;
}

std::vector<bool> listed_rows(const FileTable& table, const FolderTree& tree) {
  std::vector<bool> listed(table.rows(), false);
  for (std::size_t row = 0; row < table.rows(); ++row) {
    listed[row] = tree.row_name_entries[row] > 0 && table.descriptions[row].description_length > 0;
  }
  return listed;
}

}  // namespace velm
