// The entries of what one open directory holds, from its own description
// list, with the rules of read_descriptions (description_lookup.h).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "os/platform.h"

namespace velm {

// The entries of `names` (distinct names of entries of dir, files and
// folders alike, in any order) from the list `list`, a name in dir (see
// is_description_list and reads_list_before), read once as a stream that
// keeps only their lines: found(index, entry) once for each index of names
// whose name the list describes. The list file read (a link followed), or
// kind absent when none of it could be read.
FileStatus read_folder_descriptions(
    Files& files, const DirectoryHandle& dir, std::string_view list,
    const std::vector<std::string_view>& names,
    const std::function<void(std::size_t index, std::string entry)>& found);

}  // namespace velm
