// The packing rule of a run with -r: the flat rule with one more term, the
// clusters by which the folders on the row's path would grow on this disk.
//
// select_next_file_in_tree is one plain pass over the waiting rows. It is
// the reference that the folder picker (folder_picker.h) is checked against in
// the tests, the fuzz target and the benchmarks, as select_next_file is
// for the flat picker; the disk loop asks the folder picker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "packing/file_table.h"
#include "packing/folder_tree.h"
#include "packing/selection.h"

namespace velm {

// The folders term of `row` on a disk whose folders are `disk` (one room
// per folder of the tree), or nullopt when the row cannot go onto it at
// all (a folder that cannot grow has no run of free entries for it).
//
// The folder that holds the row takes the row's name entries, plus one for
// DESCRIPT.ION when the row has an entry and that folder has no list on the
// disk yet. A folder the disk lacks costs its clusters made anew with the
// entries it takes (new_folder_clusters, at the root's entries per
// cluster), and takes its own name entries in its parent, plus one when it
// has a description line (its parent, made anew, has no list), and that
// line's clusters in its parent's list (line_clusters). The first
// folder up the path that the disk holds grows by growth_clusters for what
// it takes, its list entry counted only when it has no list yet.
std::optional<std::int64_t> folder_clusters(const FileTable& table, const FolderTree& tree,
                                            std::span<const FolderRoom> disk, std::size_t row);

// The rule of select_next_file with need = own units + list units +
// folder_clusters: the first fitting row is picked, a later one replaces
// the pick when its need exceeds the pick's own units. Rows whose folders
// term is nullopt never fit; rows marked in `passed_over` are left out.
std::optional<std::size_t> select_next_file_in_tree(const FileTable& table, const FolderTree& tree,
                                                    std::span<const FolderRoom> disk,
                                                    const Room& room,
                                                    const std::vector<bool>& passed_over = {});

}  // namespace velm
