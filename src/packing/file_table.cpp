#include "packing/file_table.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace velm {

namespace {

template <typename T>
bool make_array(std::vector<T>& array, std::size_t rows) {
  try {
    array.assign(rows, T{});
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// Swapping with an empty vector gives the memory back; clear() would keep the capacity.
template <typename T>
void release(std::vector<T>& array) {
  std::vector<T>().swap(array);
}

}  // namespace

TableArray create_file_table(FileTable& table, std::size_t rows) {
  const auto make = [&](auto& array) { return make_array(array, rows); };
  TableArray failed = TableArray::none;
  if (!make(table.kb_units)) {
    failed = TableArray::kb_units;
  } else if (!make(table.sector_units)) {
    failed = TableArray::sector_units;
  } else if (!make(table.descriptions)) {
    failed = TableArray::descriptions;
  } else if (!make(table.bytes) || !make(table.modified)) {
    failed = TableArray::bytes;
  } else if (!make(table.identities)) {
    failed = TableArray::identities;
  }
  if (failed != TableArray::none) {
    release(table.kb_units);
    release(table.sector_units);
    release(table.descriptions);
    release(table.bytes);
    release(table.modified);
    release(table.identities);
    return failed;
  }
  table.waiting = static_cast<std::int64_t>(rows);
  return TableArray::none;
}

void set_file_size(FileTable& table, std::size_t row, std::uint64_t bytes, FileIdentity identity,
                   std::int64_t modified) {
  table.bytes[row] = bytes;
  table.modified[row] = modified;
  table.identities[row] = identity;
  // 1025 bytes give 2 large units and 3 small ones. An empty file gives 0, which still counts as
  // waiting.
  table.kb_units[row] = static_cast<std::int64_t>(round_up(bytes, large_unit));
  table.sector_units[row] = static_cast<std::int64_t>(round_up(bytes, small_unit));
}

void set_file_missing(FileTable& table, std::size_t row) {
  // Must come before the -1 is written, since is_waiting reads that column. A second call for the
  // same row then leaves the count alone.
  if (table.is_waiting(row)) {
    --table.waiting;
  }
  table.kb_units[row] = -1;
  table.sector_units[row] = -1;
  table.descriptions[row] = Description{};
}

std::string_view TextStore::keep(std::string_view text) {
  // Blocks of this size, or one of its own for a longer text.
  constexpr std::size_t block_bytes = std::size_t{1} << 16;
  Blocks& held = *blocks_;
  if (text.empty()) {
    return {};
  }
  if (held.blocks.empty() || held.size - held.used < text.size()) {
    const std::size_t size = std::max(block_bytes, text.size());
    held.blocks.push_back(std::make_unique<char[]>(size));
    held.used = 0;
    held.size = size;
  }
  char* at = held.blocks.back().get() + held.used;
  std::copy(text.begin(), text.end(), at);
  held.used += text.size();
  return {at, text.size()};
}

void set_description(FileTable& table, std::size_t row, std::string_view entry) {
  Description& description = table.descriptions[row];
  description.description_length = static_cast<std::int64_t>(entry.size()) + 1;
  description.description = table.texts.keep(entry);
}

void place_row(FileTable& table, std::size_t row) {
  table.kb_units[row] = -1;
  table.sector_units[row] = -1;
  Description& description = table.descriptions[row];
  description.description_length = 0;
  description.description = {};
  --table.waiting;
}

}  // namespace velm
