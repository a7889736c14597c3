// Putting an entry into a folder's description list on a mounted disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "descriptions/list_line.h"
#include "descriptions/list_text.h"
#include "os/platform.h"

namespace velm {

// An entry put into a list, as far as taking it back needs.
struct ListAppend {
  std::string path;
  Appended appended;                    // of an entry appended
  std::optional<std::string> replaced;  // the list as it was, when a line of it was replaced
};

// The key of a name as FAT compares names where a disk is mounted: ASCII letter case ignored.
std::string ascii_name_key(std::string_view name);

// The description list of a folder of a mounted disk while the disk is in the drive: the list
// the folder has in any letter case, or a new DESCRIPT.ION, read once (a list that cannot be
// read holds no line that can be found: entries follow it).
class FolderList {
 public:
  FolderList(Files& files, const std::string& folder, const ListKeyOf& key_of = ascii_name_key);

  // Puts entry as one line into the list: in the place of the line of the entry's name (the
  // list rewritten whole, beside it and renamed over it), else appended; errno when that
  // fails, and the list as it was.
  Result<ListAppend> put(Files& files, std::string_view entry);
  // The list exactly as it was before the entry put last: rewritten as it was, cut back to its
  // old length, or removed when the put made it; errno when that fails.
  Status take_back(Files& files, const ListAppend& append);
  // Takes the first line of the name out of the list (rewritten whole); nothing to do when no
  // line names it; errno when that fails, and the list as it was.
  Status take_out(Files& files, std::string_view name);

  bool exists() const { return exists_; }

 private:
  std::string path_;
  bool exists_ = false;
  ListText text_;
};

// The same, once: the list of `root` read and put into.
Result<ListAppend> append_description(Files& files, const std::string& root,
                                      std::string_view entry);

// The list exactly as it was before the entry (see FolderList::take_back).
Status take_back_description(Files& files, const ListAppend& append);

}  // namespace velm
