// Reading a description list as a stream, keeping only the lines of the
// files a run names: memory follows the run, not the size of the list.
//
// The list is read as a text stream reads it (carriage returns dropped, the
// first 0x1A byte ends it), a UTF-8 byte-order mark at its start skipped; each line names its file
// first (in double quotes when the name holds blanks); a zero byte ends a line's text; the first
// line of a name is its entry.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace velm {

class ListScanner {
 public:
  // Whether the run wants the line of a name (asked once a line, when the
  // name is known; the first line of a name wins, so a name is no longer
  // wanted once its line is kept).
  using Wanted = std::function<bool(const std::string& name)>;
  // A kept line: the name and its entry (the line without its leading
  // white space).
  using Keep = std::function<void(std::string name, std::string entry)>;

  // No name the run wants is longer than longest_wanted bytes.
  ListScanner(std::size_t longest_wanted, Wanted wanted, Keep keep);

  // The next bytes of the list; false once a 0x1A byte has ended it.
  bool feed(std::string_view bytes);
  // The end of the list: its last line counts without a line end.
  void finish();

 private:
  enum class State { leading, name, keep, skip };

  void take(char c);
  // The bytes at the start of the list are known to be a mark or not.
  void settle_mark();
  void end_line();
  void keep_line();
  // The name is complete: keep the line when it is a wanted name not yet seen.
  void decide(std::string_view name);

  std::size_t longest_wanted_;
  Wanted wanted_;
  Keep keep_;
  State state_ = State::leading;
  std::string line_;  // from the first character of the name on
  std::string name_;  // the name of a line being kept
  bool ended_ = false;
  bool mark_unsettled_ = true;  // the bytes so far may be a byte-order mark
  std::size_t mark_bytes_ = 0;  // of it so far
};

}  // namespace velm
