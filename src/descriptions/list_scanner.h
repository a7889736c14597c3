// Reading a description list as a stream, keeping only the lines of the
// files a run names: memory follows the run, not the size of the list.
//
// The list is read as a text stream reads it (carriage returns dropped, the
// first 0x1A byte ends it); each line names its file first (in double quotes
// when the name holds blanks); a zero byte ends a line's text; the first
// line of a name is its entry.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace velm {

class ListScanner {
 public:
  // wanted must outlive the scanner.
  explicit ListScanner(const std::unordered_set<std::string>& wanted);

  // The next bytes of the list; false once a 0x1A byte has ended it.
  bool feed(std::string_view bytes);
  // The end of the list: its last line counts without a line end.
  void finish();
  // Name -> entry (the line without its leading white space).
  std::unordered_map<std::string, std::string> take_entries() { return std::move(entries_); }

 private:
  enum class State { leading, name, keep, skip };

  void take(char c);
  void end_line();
  // The name is complete: keep the line when it is a wanted name not yet seen.
  void decide(std::string_view name);

  const std::unordered_set<std::string>& wanted_;
  std::size_t longest_wanted_ = 0;
  std::unordered_map<std::string, std::string> entries_;
  State state_ = State::leading;
  std::string line_;  // from the first character of the name on
  std::string name_;  // the name of a line being kept
  bool ended_ = false;
};

}  // namespace velm
