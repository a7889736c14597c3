// What the two plans of the folder picker keep alike of the rows: the check of
// what they are built over, and each row's state and list entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "packing/file_table.h"
#include "packing/folder_tree.h"
#include "packing/room.h"

namespace velm {

enum class PlanRowState : std::uint8_t { gone, waiting, passed_over };

// std::invalid_argument when the tree does not fit the table, std::length_error beyond
// `max_rows` rows or folders.
void check_plan_input(const FileTable& table, const FolderTree& tree, std::size_t max_rows);

// std::invalid_argument unless the room packs in units of 512 or 1024 bytes.
void check_plan_unit(const Room& room);

// Per row: waiting when the table has it waiting, else gone.
std::vector<PlanRowState> initial_row_states(const FileTable& table);

// Per row: whether it brings a line of its own into its folder's list.
std::vector<bool> listed_rows(const FileTable& table, const FolderTree& tree);

}  // namespace velm
