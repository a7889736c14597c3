/*
 * Runs the shared pass of select_next_file_with with a term of zero, which adds no need and
 * excludes no row.
 */
#include "packing/selection.h"

#include <vector>

namespace velm {

std::optional<std::size_t> select_next_file(const FileTable& table, const Room& room,
                                            const std::vector<bool>& passed_over) {
  return select_next_file_with(table, room, passed_over,
                               [](std::size_t) { return std::optional<std::int64_t>{0}; });
}

}  // namespace velm
