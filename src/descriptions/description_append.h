// Appending an entry to the description list in the root of a disk.
#pragma once

#include <string>
#include <string_view>

#include "os/platform.h"

namespace velm {

// An entry appended to a list, as far as taking it back needs.
struct ListAppend {
  std::string path;
  Appended appended;
};

// Appends entry as one line to the description list in root, the list it
// already has in any letter case, or a new DESCRIPT.ION; errno when that
// fails, and the list as it was.
Result<ListAppend> append_description(Files& files, const std::string& root,
                                      std::string_view entry);

// The list as it was before the append: cut back to its old length, or
// removed when the append made it; errno when that fails.
Status take_back_description(Files& files, const ListAppend& append);

}  // namespace velm
