// Test helper: file tables built from rows, and the cases of the packing
// rule that both the linear pass and the picker are checked on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "packing/file_table.h"

namespace velm {

struct Row {
  std::int64_t bytes = 0;         // -1: not found
  std::int64_t entry_length = 0;  // description_length; 0 = no entry
};

// A file of `units` 512-byte units.
Row sectors(std::int64_t units, std::int64_t entry_length = 0);

// One table row per Row, in order, every found row waiting.
FileTable table_of(const std::vector<Row>& rows);

struct SelectionCase {
  const char* name;
  std::vector<Row> rows{};
  std::int64_t description_bytes = 0;
  std::uint64_t unit = 512;
  std::int64_t free_clusters = 0;
  std::optional<std::size_t> chosen{};  // nullopt: nothing fits
  std::uint64_t last_unused = 0;        // checked when nothing fits
};

// The rule's quirks, one case each: ties, replacements, the whole list
// charged, exact fits, units and columns, rows not found.
const std::vector<SelectionCase>& selection_cases();

}  // namespace velm
