// The rooms a folder picker's plan was told since its last pick, kept apart
// until the plan applies them: per folder the room told last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "packing/folder_tree.h"

namespace velm {

class ToldRooms {
 public:
  using Told = std::pair<std::uint32_t, FolderRoom>;

  void resize(std::size_t folders) { at_.assign(folders, 0); }

  // The room told last for `folder`, or nullptr when none was told since forget().
  const FolderRoom* room(std::size_t folder) const {
    return at_[folder] != 0 ? &told_[at_[folder] - 1].second : nullptr;
  }

  // Keeps `room` as the folder's; the root always exists.
  void tell(std::size_t folder, FolderRoom room) {
    if (folder == root_folder) {
      room.exists = true;
    }
    if (at_[folder] != 0) {
      told_[at_[folder] - 1].second = room;
      return;
    }
    told_.push_back({static_cast<std::uint32_t>(folder), room});
    at_[folder] = static_cast<std::uint32_t>(told_.size());
  }

  bool empty() const { return told_.empty(); }
  // The folders told and their rooms, in the order first told; a plan may reorder them
  // before it forgets them.
  std::vector<Told>& all() { return told_; }
  const std::vector<Told>& all() const { return told_; }

  void forget() {
    for (const auto& [f, room] : told_) {
      at_[f] = 0;
    }
    told_.clear();
  }

  std::size_t memory_bytes() const {
    return told_.capacity() * sizeof(Told) + at_.capacity() * sizeof(std::uint32_t);
  }

 private:
  std::vector<Told> told_;
  std::vector<std::uint32_t> at_;  // per folder its place in told_ + 1, 0 for none
};

}  // namespace velm
