// The packing rule of a run with -r over a whole run: next() returns exactly
// the row select_next_file_in_tree would for the folders as last told,
// without a pass over the rows. See doc/packing-folders.md.
//
// Every waiting row keeps its folders term, read off the rooms told: a
// folder's room changes the terms of the rows it is the deepest folder on
// the disk for, and those are runs of the table (the rows below it, but
// those below its children the disk holds), so one add per run moves them
// all (NeedTree). A pick then walks need levels down over the rows in table
// order: the greatest need that fits, the first row of it that costs
// nothing beyond its own units, else its last row, kept when nothing after
// it needs more than that row's own units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "packing/file_table.h"
#include "packing/folder_tree.h"
#include "packing/need_tree.h"
#include "packing/plan_rows.h"
#include "packing/room.h"
#include "packing/told_rooms.h"

namespace velm {

class NeedPicker {
 public:
  // Rows beyond this never get into a plan.
  static constexpr std::size_t max_rows = 0xFFFF'FFF0u;

  // A folder whose own rows come in a run of the table, of a few classes
  // one among the other, is a group of the need tree when it holds at least
  // this many: a change of its room then moves its rows as one.
  static constexpr std::size_t least_group_rows = 128;

  // Over the waiting rows of `table` laid out in `tree` (both read while
  // the plan lives; sizes and entries change only through place()), with
  // groups of at least `least_rows_in_group` rows. Throws
  // std::invalid_argument when the tree does not fit the table,
  // std::length_error beyond max_rows rows.
  NeedPicker(FileTable& table, const FolderTree& tree,
             std::size_t least_rows_in_group = least_group_rows);

  // What these do is said once, in FolderPicker (folder_picker.h), which
  // picks through this plan or the other.
  void set_folder(std::size_t folder, const FolderRoom& room);
  FolderRoom folder(std::size_t folder) const;
  std::optional<std::size_t> next(const Room& room);
  void place(std::size_t row);
  void pass_over(std::size_t row);
  void start_disk();
  std::int64_t waiting() const { return table_.waiting; }
  std::size_t memory_bytes() const;

  // The runs of rows a disk's folders move when they come onto it, each
  // folder's weighed by its share of the waiting rows: few where each
  // folder's rows of one class lie together in the table, many where the
  // classes of a folder's folders come one among the other.
  double runs_per_disk() const { return runs_per_disk_; }

 private:
  using RowState = PlanRowState;
  static constexpr std::uint32_t none = 0xFFFF'FFFFu;
  using Class = std::pair<std::uint32_t, bool>;  // name entries, description line
  using Run = NeedTree::Run;
  // A term as a folder adds it: clusters, and whether it cannot be had.
  struct Term {
    std::int64_t clusters = 0;
    bool blocked = false;
  };

  // need_picker.cpp: the tree's runs of rows, the rows' keys and terms.
  void lay_out_tree();
  void find_groups(const std::vector<std::uint32_t>& row_begin,
                   const std::vector<std::uint32_t>& rows_by_folder);
  std::uint8_t group_class_of(std::size_t row) const;
  void weigh_runs();
  void build(std::uint64_t unit, std::int64_t per_cluster);
  Class row_class(std::size_t row) const;
  static Class folder_class(const TreeFolder& folder) {
    return {folder.name_entries, folder.has_description};
  }

  // need_picker_rooms.cpp: the rooms told and applied, the terms moved.
  static Term holding(const FolderRoom& room, Class c);
  static std::int32_t blocked(Term term);
  std::int64_t making(std::uint32_t folder, Class c) const;
  void apply_told();
  void arrive(std::uint32_t folder, const FolderRoom& room);
  void leave(std::uint32_t folder);
  void change(std::uint32_t folder, const FolderRoom& before, const FolderRoom& after);
  void add_to_class(std::uint32_t folder, std::size_t c, std::int64_t clusters,
                    std::int32_t blocked, bool below_held);
  void runs_of_class(std::size_t c, std::uint32_t begin, std::uint32_t end);
  void move_group(std::uint32_t folder);
  void link_held(std::uint32_t folder);
  void unlink_held(std::uint32_t folder);

  // need_picker_pick.cpp: the walk over need levels.
  std::optional<std::size_t> pick(const Room& room);

  FileTable& table_;
  const FolderTree& tree_;
  std::vector<FolderRoom> applied_;  // what the terms hold the folders as
  // Rooms told since the last pick, and per folder its place there + 1.
  ToldRooms told_;

  // Per folder the classes of what it holds (its own rows and folders), and
  // per class the runs of rows whose path below the folder starts with a
  // row or folder of that class (its bucket); per folder the runs of the
  // rows below it. Both in runs_, in table order.
  std::vector<std::uint32_t> class_begin_;
  std::vector<Class> classes_;
  std::vector<std::uint32_t> bucket_begin_;   // per class, into runs_
  std::vector<std::uint32_t> subtree_begin_;  // per folder, into runs_
  std::vector<Run> runs_;
  // The folders the disk holds, per folder those right below it: a list
  // through first_held_ and next_held_ / previous_held_.
  std::vector<std::uint32_t> first_held_;
  std::vector<std::uint32_t> next_held_;
  std::vector<std::uint32_t> previous_held_;
  // The groups, each a folder's own rows of a few classes (its classes in
  // group_classes_ from group_first_class_), and per folder its group + 1
  // or 0. Per class of a group: the term and count its rows hold beside the
  // group's mask (which adds a cluster, or for the root the count), what
  // they count in all, and what the rooms told add to that.
  struct GroupState {
    std::uint32_t folder;
    NeedTree::Group rows;
    std::uint32_t first_class;
    std::uint32_t classes;
    std::uint8_t mask = 0;
  };
  struct GroupClass {
    std::uint32_t c;  // the class, in classes_
    std::int64_t stored_term = 0;
    std::int32_t stored_blocked = 0;
    std::int64_t term = 0;
    std::int32_t blocked = 0;
  };
  std::size_t least_rows_in_group_;
  std::vector<GroupState> groups_;
  std::vector<GroupClass> group_classes_;
  std::vector<std::uint32_t> folder_group_;
  // Per folder, the rows below it that are not placed: a held folder with
  // none needs no cut from a bucket.
  std::vector<std::uint32_t> live_below_;
  std::vector<Run> cut_;      // for add_to_class: the runs of the held folders
  std::vector<Run> pieces_;   // and what is left of the bucket
  std::vector<Run> outside_;  // a group's bucket but its own rows

  std::uint64_t unit_ = 0;  // what the terms are built for; 0: none yet
  std::int64_t per_cluster_ = 0;
  NeedTree needs_;
  double runs_per_disk_ = 0;

  std::vector<RowState> state_;
  std::vector<bool> listed_;  // rows with an entry of their own in their folder's list
  std::vector<std::uint32_t> passed_over_;
};

}  // namespace velm
