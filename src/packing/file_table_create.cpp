/*
 * Sizes three parallel arrays in turn. The first failure prints a message, frees what was already
 * made and returns 1, with run.remaining left as it was; an empty optional tells the caller to go
 * on.
 */
#include "packing/file_table_create.h"

#include <new>
#include <stdexcept>
#include <vector>

namespace velm {

namespace {

template <typename T>
bool make_array(std::vector<T>& array, std::int64_t rows, bool fail) {
  if (fail) {
    return false;
  }
  try {
    array.assign(static_cast<std::size_t>(rows), T{});
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    // Thrown by assign when rows exceeds the vector's max_size(), before any memory is asked for.
    return false;
  }
  return true;
}

template <typename T>
void release(std::vector<T>& array) {
  std::vector<T>().swap(array);
}

}  // namespace

std::optional<int> create_file_table(RunState& run, Platform& platform, TableArray failing) {
  // A negative count would become a huge size in the cast to size_t, so it is taken as 0.
  const std::int64_t rows = run.count > 0 ? run.count : 0;
  FileTable& table = run.table;
  if (!make_array(table.kb_units, rows, failing == TableArray::kb_units)) {
    // Only this message has the exclamation mark; the tests compare the texts exactly.
    platform.write_console("\nSorry! Memory full.\n");
    return 1;
  }
  if (!make_array(table.sector_units, rows, failing == TableArray::sector_units)) {
    platform.write_console("\nSorry Memory full.\n");
    release(table.kb_units);
    return 1;
  }
  if (!make_array(table.descriptions, rows, failing == TableArray::descriptions)) {
    platform.write_console("\nSorry Memory full.\n");
    release(table.kb_units);
    release(table.sector_units);
    return 1;
  }
  run.remaining = run.count;
  return std::nullopt;
}

}  // namespace velm
