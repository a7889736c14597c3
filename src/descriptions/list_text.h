// A disk's description list held in memory while the disk is in the drive:
// read once, then every line put into it found and replaced there, without
// reading the list back. The names of its lines are indexed by the key
// under which the disk compares names.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velm {

// The key of a name as the disk that holds the list compares names: two names with one key
// are one name there.
using ListKeyOf = std::function<std::string(std::string_view)>;

class ListText {
 public:
  // A list that holds `text` (empty for a list that is not there yet).
  ListText(std::string text, ListKeyOf key_of);

  const std::string& text() const { return text_; }
  // The first line of the name, its line end apart; nothing when no line names it.
  std::optional<std::string_view> line_of(std::string_view name) const;

  // What putting an entry into the list changes: the bytes that follow its end, or the whole
  // list with the entry in the place of the first line of its name, before any 0x1A byte.
  struct Change {
    bool replaces = false;
    std::string bytes;  // appended, or the list as it becomes
  };
  Change change_for(std::string_view entry) const;
  // What taking the first line of the name out of the list changes: the whole list without that
  // line and its line end; nothing when no line names it.
  std::optional<Change> removal_of(std::string_view name) const;
  // The change made: the list in memory follows it.
  void apply(const Change& change);
  // Takes the change made last back: the list exactly as it was before it.
  void undo();

 private:
  // Indexes the first line of each name, up to an end of file byte (0x1A); from `begin` on
  // (the start of a line), what was appended.
  void index();
  void index_from(std::size_t begin);

  std::string text_;
  ListKeyOf key_of_;
  // For each name's key, where its first line begins and ends (its line end not counted).
  struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
  };
  std::unordered_map<std::string, Line> lines_;
  std::vector<std::string> added_;  // the keys the last index_from added
  std::size_t counted_ = 0;         // the end of the text that counts: the first 0x1A, or its size
  bool ended_ = false;              // a 0x1A byte ends what counts
  // Of the last change, what undoes it.
  std::optional<std::string> before_;  // the whole list before a replace
  std::size_t length_before_ = 0;      // the length before an append
};

}  // namespace velm
