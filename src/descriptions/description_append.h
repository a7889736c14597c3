// Putting an entry into the description list in the root of a disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "descriptions/list_line.h"
#include "os/platform.h"

namespace velm {

// An entry put into a list, as far as taking it back needs.
struct ListAppend {
  std::string path;
  Appended appended;                    // of an entry appended
  std::optional<std::string> replaced;  // the list as it was, when a line of it was replaced
};

// Names as FAT compares them where a disk is mounted: ASCII letter case ignored.
bool same_ascii_name(std::string_view a, std::string_view b);

// Puts entry as one line into the description list in root, the list it
// already has in any letter case, or a new DESCRIPT.ION: in the place of the
// line of the entry's name (the list rewritten whole, beside it and renamed
// over it), else appended; errno when that fails, and the list as it was.
Result<ListAppend> append_description(Files& files, const std::string& root, std::string_view entry,
                                      const SameName& same_name = same_ascii_name);

// The list exactly as it was before the entry: rewritten as it was, cut back
// to its old length, or removed when the append made it; errno when that
// fails.
Status take_back_description(Files& files, const ListAppend& append);

}  // namespace velm
