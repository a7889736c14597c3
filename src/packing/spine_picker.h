// The packing rule of a run with -r over a whole run: next() returns exactly
// the row select_next_file_in_tree would for the folders as last told,
// without a pass over the rows. See doc/packing-folders.md.
//
// The rows whose path holds no folder the disk has (beside the root) are
// ordered once by their key with the cost of making their whole chain of
// folders, one segment per class (name entries, description line) of the
// path's first component: the root's room moves a segment's term as one.
// A folder with many rows has a spine: the folders from its top folder down
// through it to the lowest folder above all its rows (spines share their
// upper folders). Its rows get segments of their own, one
// per class of the component below the spine, keyed with the chain below
// it, and keep them while the disk holds no more of their path than (a part
// of) the spine: what the disk holds of the spine moves such a segment's
// term as one. The rows below a folder the disk has, beyond the spines, are
// kept by their folders term in bit sets over one order of the plain keys,
// one set per term; a row moves when a folder on its path changes the term,
// and the chain order drops it when it meets it, until its anchor (the
// folder below its spine, else its top folder) leaves the disk. Any row order
// serves: the tree is laid out in preorder here. A pick walks need levels
// down: the greatest need that fits, the first row of it that costs nothing
// beyond its own units, else its last row, kept when nothing after it needs
// more than that row's own units.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "packing/file_table.h"
#include "packing/folder_tree.h"
#include "packing/key_order.h"
#include "packing/plan_rows.h"
#include "packing/rank_bits.h"
#include "packing/selection.h"
#include "packing/told_rooms.h"

namespace velm {

class SpinePicker {
 public:
  // Rows beyond this never get into a plan.
  static constexpr std::size_t max_rows = 0xFFFF'FFF0u;

  // A folder below a top folder gets a spine of its own only with at least
  // this many rows beside those of the spines below it: every pick asks
  // each spine's segments, while a spine saves moving its rows each time
  // its folder comes onto a disk (on 1.44 MB floppies the two weigh the
  // same at about 2,500 rows).
  static constexpr std::size_t least_spine_rows = 4096;

  // Over the waiting rows of `table` laid out in `tree` (both read while
  // the plan lives; sizes and entries change only through place()), with
  // spines below the top folders of at least `least_rows_below_top` rows.
  // Throws std::invalid_argument when the tree does not fit the table,
  // std::length_error beyond max_rows rows.
  SpinePicker(FileTable& table, const FolderTree& tree,
              std::size_t least_rows_below_top = least_spine_rows);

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

 private:
  using RowState = PlanRowState;
  static constexpr std::uint16_t no_slot = 0xFFFF;
  static constexpr std::int64_t no_need = std::numeric_limits<std::int64_t>::min();
  static constexpr std::uint32_t not_listed = 0xFFFF'FFFFu;  // in no list of dropped rows
  static constexpr std::uint32_t list_end = 0xFFFF'FFFEu;
  using Class = std::pair<std::uint32_t, bool>;  // name entries, description line

  struct Source {
    const KeyOrder* order;
    std::size_t segment;
    RankBits* bits;
    std::int64_t term;  // the folders term of every row in it
    bool chains;        // rows of the chain order, checked as met
    // No row of it after the walk's place needs more (-1: none is there).
    std::int64_t bound = std::numeric_limits<std::int64_t>::max();
    // The last ends of ranks up to a need, as the walk asks for them again.
    std::array<std::int64_t, 2> known_need{no_need, no_need};
    std::array<std::size_t, 2> known_end{};
  };
  struct Level {
    std::int64_t need;
    std::size_t row;
  };

  // spine_picker.cpp: the tree's layout, the orders, a row's term.
  void lay_out_tree();
  void build(std::uint64_t unit, std::int64_t per_cluster);
  std::optional<std::int64_t> folders_term(std::size_t row) const;
  bool anchor_on_disk(std::size_t row) const;

  // spine_picker_spine.cpp: the spines of the big top folders and their terms.
  void find_spines();
  void build_spines();
  bool is_lowest(std::uint32_t folder) const;
  std::size_t spine_segment(std::size_t row) const;
  std::int64_t below_spine_clusters(std::size_t row) const;
  void collect_spine_sources();
  void lazy_insert(std::size_t rank);
  void lazy_erase(std::size_t rank);

  // spine_picker_update.cpp: rooms applied, rows moved, placed, passed over.
  void apply_room(std::uint32_t folder, const FolderRoom& room);
  void apply_told();
  void refresh_region(std::uint32_t folder);
  void restore_dropped(std::uint32_t anchor);
  bool term_changed(std::uint32_t folder, const FolderRoom& before, const FolderRoom& after) const;
  std::uint16_t slot_for(std::int64_t term);
  void set_slot(std::size_t row, std::optional<std::int64_t> term);
  void move_to_slot(std::size_t row, std::uint16_t slot);
  void take_out(std::size_t row);
  void put_back(std::size_t row);

  // spine_picker_pick.cpp: the walk over need levels.
  std::optional<std::size_t> pick(const Room& room);
  void collect_sources();
  bool live_chain_row(std::size_t rank, std::size_t row);
  std::size_t end_for(Source& source, std::int64_t need, const Room& room);
  std::optional<Level> greatest(Source& source, std::int64_t need_at_most, std::int64_t after,
                                const Room& room);
  Level last_of(Source& source, std::int64_t low, std::int64_t high, const Room& room);
  std::optional<std::size_t> first_bare(const Source& source, std::int64_t need,
                                        std::int64_t after);

  FileTable& table_;
  const FolderTree& tree_;
  std::size_t least_rows_below_top_;
  std::vector<FolderRoom> applied_;         // what the sets hold the folders as
  std::vector<std::uint8_t> anchor_there_;  // per folder: an anchor, on the disk as applied
  // Rooms told since the last pick, and per folder its place there + 1.
  ToldRooms told_;
  std::size_t folders_on_disk_ = 0;  // beside the root, as told
  // Folders whose rows the rooms applied move, and those refreshed that
  // hold the next one (kept for their room).
  std::vector<std::uint32_t> changed_;
  std::vector<std::uint32_t> holding_;

  // The tree's layout: per folder its path's first component below the
  // root, its place in preorder and its folders below it; rows by their
  // folder's place; per folder the classes of what it holds.
  std::vector<std::uint32_t> top_;
  std::vector<std::uint32_t> preorder_;
  std::vector<std::uint32_t> subtree_size_;
  std::vector<std::uint32_t> rows_by_folder_;
  std::vector<std::uint32_t> folder_rows_;      // by preorder place, + 1
  std::vector<std::uint32_t> live_rows_begin_;  // by preorder place: rows not placed from here
  std::vector<std::uint32_t> class_begin_;
  std::vector<Class> classes_;

  // Per folder the folder whose coming onto the disk moves its rows out of
  // the chain order into the slots: below a spine's lowest folder the
  // folder below that, else its top folder; the root for the root and the
  // spines' lowest folders (whose own rows stay in the chain order). The
  // rows of an anchor are those below it but those below a lowest folder
  // further down: its region.
  std::vector<std::uint32_t> anchor_;
  struct Spine {
    std::uint32_t first = 0;     // in spine_folders_, from the top folder down
    std::uint32_t length = 0;    // down to its lowest folder
    std::uint32_t on_disk = 0;   // its folders on the disk, from the top folder down
    std::uint32_t segment = 0;   // its first segment in the chain order, one per
    std::uint32_t segments = 0;  // class of what its lowest folder holds
  };
  std::vector<Spine> spines_;
  std::vector<std::uint32_t> spine_folders_;
  // Per folder: the spine its rows go with + 1 (that of the deepest lowest
  // folder at or above it), else 0; the spines it is a folder of.
  std::vector<std::uint32_t> row_spine_;
  std::vector<std::uint32_t> folder_spines_begin_;
  std::vector<std::uint32_t> folder_spines_;
  // The spines' lowest folders' runs of places, in order.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> lowest_places_;
  // per spine folder: making it and the spine below it, their lines too
  std::vector<std::int64_t> spine_making_;

  std::uint64_t unit_ = 0;  // what the orders are built for; 0: none yet
  std::int64_t per_cluster_ = 0;
  // per folder: making those above it below the top, and their lines and its own
  std::vector<std::int64_t> chain_clusters_;

  KeyOrder chain_order_;
  RankBits chain_bits_;
  std::vector<Class> segment_classes_;       // per segment of the chain order
  std::size_t top_segments_ = 0;             // the segments shared by the top folders, first
  std::vector<std::uint32_t> segment_rows_;  // per segment: the ranks present in chain_bits_
  // Rows lazily dropped from chain_bits_ while their anchor is on the disk:
  // a list per anchor, back when it leaves the disk.
  std::vector<std::uint32_t> dropped_next_;
  std::vector<std::uint32_t> dropped_head_;

  KeyOrder plain_order_;
  std::vector<RankBits> slots_;
  std::vector<std::int64_t> slot_term_;
  std::vector<std::uint16_t> row_slot_;
  std::uint16_t last_slot_ = 0;  // the slot last looked up

  std::vector<RowState> state_;
  std::vector<bool> listed_;  // rows with an entry of their own in their folder's list
  std::vector<std::uint32_t> passed_over_;
  std::vector<Source> sources_;
};

}  // namespace velm
