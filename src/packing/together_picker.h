// The packing rule of a run with -r --together over a whole run: next()
// returns exactly the row TogetherReference would (together_selection.h)
// for the folders as last told, without a pass over the rows or the units.
// See doc/packing-together.md.
//
// The rows placed alone go to a FolderPicker of their own (a table and a
// tree of those rows only). The units whose folder the disk lacks are kept
// in groups of one parent folder and one class of the folder's name (its
// entries, its line): on a disk a group's units all pay the same for the
// folders above theirs, so the best of a group that fits is the first of
// its units, in the order of their keys, whose key is at most what the
// disk's room leaves for them (one search and one look for the next present
// place). The groups whose parent is on the disk are asked first; when none
// of them has a unit that fits, the others are asked in the order of the
// greatest need they can have, skipping those whose least key cannot fit,
// until that need is below the best found or the need of the row placed
// alone. Units whose folder is on the disk, and those that lost rows, are
// asked one by one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "packing/file_table.h"
#include "packing/folder_picker.h"
#include "packing/folder_tree.h"
#include "packing/folder_units.h"
#include "packing/least_tree.h"
#include "packing/presence_bits.h"
#include "packing/room.h"
#include "packing/together_selection.h"

namespace velm {

class TogetherPicker {
 public:
  // Over the waiting rows of `table` in `tree` (both read while it lives; sizes and entries
  // change only through place()), the units those of `blank`; the rows placed alone picked
  // by a FolderPicker of `alone`. Throws std::invalid_argument when the tree does not fit the
  // table, std::length_error beyond FolderPicker::max_rows rows.
  TogetherPicker(FileTable& table, const FolderTree& tree, const BlankDisk& blank,
                 const FolderPicker::Options& alone = {});

  // As for FolderPicker: what the disk holds of a folder now, from the next next() on.
  void set_folder(std::size_t folder, const FolderRoom& room);
  FolderRoom folder(std::size_t folder) const { return rooms_[folder]; }

  // The row the rule picks next for `room` (unit 512 or 1024 bytes, else
  // std::invalid_argument), or nullopt when no waiting row fits.
  std::optional<std::size_t> next(const Room& room);
  // The row went onto the disk, or failed for good.
  void place(std::size_t row);
  // The row is not for this disk.
  void pass_over(std::size_t row);
  // A new disk: the rows passed over come back, and the units that closed with rows left.
  void start_disk();

  std::int64_t waiting() const { return table_.waiting; }
  const FolderUnits& units() const { return units_; }
  std::size_t memory_bytes() const;

 private:
  enum class UnitState : std::uint8_t { waiting, open, closed };
  struct Group {
    std::uint32_t parent = root_folder;  // of the units' folders
    std::uint32_t name_entries = 1;      // of the units' folders' names
    bool has_description = false;
    std::uint32_t begin = 0;  // its places in order_
    std::uint32_t end = 0;
    std::uint32_t present = 0;
    // The greatest need a unit of it can have is ceil((bound_key + description bytes) / unit).
    std::int64_t bound_key = 0;
    std::uint32_t bound_place = 0;  // in by_bound_
  };

  void build(std::uint64_t unit, std::int64_t per_cluster);
  void measure(std::uint32_t unit);
  void update(std::uint32_t unit);
  void refresh_least(std::uint32_t group);
  void refresh_near(std::uint32_t folder);
  std::optional<UnitChoice> group_best(const Group& group, const Room& room) const;
  // The unit the rule takes, or nullopt (or one of less need) when none of `at_least` fits.
  std::optional<UnitChoice> best_unit(const Room& room, std::int64_t at_least) const;
  std::optional<std::size_t> next_of_open(const Room& room);
  void open(std::uint32_t unit);

  FileTable& table_;
  const FolderTree& tree_;
  FolderUnits units_;
  std::vector<FolderRoom> rooms_;
  std::vector<FolderRoom> roomy_;  // what the units' keys and the groups' bounds are measured on

  // The rows placed alone, by their place in the table of their own.
  std::vector<std::uint32_t> alone_rows_;
  std::vector<std::uint32_t> alone_of_row_;  // per row placed alone: its place there
  FileTable alone_table_;
  FolderTree alone_tree_;
  FolderPicker alone_;

  // Per unit.
  std::vector<UnitState> state_;
  std::vector<std::uint32_t> left_;  // its rows waiting
  std::vector<std::uint8_t> lost_rows_;
  std::vector<std::uint8_t> on_disk_;
  std::vector<UnitSums> sums_;  // in unit_
  std::vector<std::int64_t> key_;
  std::vector<std::uint32_t> group_of_;
  std::vector<std::uint32_t> place_of_;    // in order_
  std::vector<std::uint32_t> special_at_;  // in specials_, + 1; 0: not there
  std::vector<std::uint32_t> touched_;     // opened on this disk

  std::vector<Group> groups_;         // by parent folder, then class
  std::vector<std::uint32_t> order_;  // the units by group, then key (greatest first), then unit
  std::vector<std::int64_t> order_keys_;
  PresenceBits present_;
  std::vector<std::uint32_t> specials_;
  std::vector<std::uint32_t> by_bound_;       // the groups by bound_key, greatest first
  LeastTree least_;                           // by bound place: the least key present in the group
  std::vector<std::uint32_t> parent_groups_;  // per folder and one past: its groups' first
  // The folders beside the root on the disk whose groups hold units present, each with its
  // place there + 1 (0: none); per folder the units present in its groups.
  std::vector<std::uint32_t> near_folders_;
  std::vector<std::uint32_t> near_at_;
  std::vector<std::uint32_t> present_below_;

  std::vector<bool> passed_over_;  // rows of units on this disk
  std::vector<std::uint32_t> passed_rows_;
  std::optional<std::uint32_t> open_;
  std::size_t cursor_ = 0;
  std::uint64_t unit_ = 0;  // what sums_, key_ and order_ are for; 0: none yet
  std::int64_t per_cluster_ = 0;
};

}  // namespace velm
