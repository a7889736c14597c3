// The file table: one row per path word, in command-line order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velm {

struct Description {
  std::int64_t description_length = 0;  // characters of the entry plus one; 0 = no entry
  std::string_view description;         // the entry, in the table's texts; empty for none
};

// Texts kept for as long as any table that shares them: each stays where it was put (a new
// one moves none before it), one block of memory for many, so that an entry costs its
// characters and no allocation of its own. Copies of a table share them.
class TextStore {
 public:
  std::string_view keep(std::string_view text);

 private:
  struct Blocks {
    std::vector<std::unique_ptr<char[]>> blocks;
    std::size_t used = 0;  // of the last block
    std::size_t size = 0;
  };
  std::shared_ptr<Blocks> blocks_ = std::make_shared<Blocks>();
};

// Which file a row names, as the system tells files apart.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Parallel arrays, one entry per row; -1 in both size columns means not
// found, or placed. Beside them, the count of waiting rows.
struct FileTable {
  std::vector<std::int64_t> kb_units;      // size in 1024-byte units, rounded up
  std::vector<std::int64_t> sector_units;  // size in 512-byte units, rounded up
  std::vector<Description> descriptions;
  std::vector<std::uint64_t> bytes;    // as measured
  std::vector<std::int64_t> modified;  // the modification time measured, ns since 1970
  std::vector<FileIdentity> identities;
  std::int64_t waiting = 0;  // rows found and not yet placed
  TextStore texts;           // what the entries are kept in

  std::size_t rows() const { return kb_units.size(); }
  bool is_waiting(std::size_t row) const { return kb_units[row] >= 0; }
};

// Integer quotient, plus one when there is a remainder.
constexpr std::uint64_t round_up(std::uint64_t bytes, std::uint64_t unit) {
  return bytes / unit + (bytes % unit != 0 ? 1 : 0);
}

inline constexpr std::uint64_t small_unit = 512;
inline constexpr std::uint64_t large_unit = 1024;

// Bytes of the unit a disk is packed in: 512 when its clusters are 512
// bytes long, 1024 otherwise.
constexpr std::uint64_t packing_unit(std::uint64_t bytes_per_cluster) {
  return bytes_per_cluster == small_unit ? small_unit : large_unit;
}

// The table's arrays, in the order they are made (bytes: the measured sizes and times).
enum class TableArray { none, kb_units, sector_units, descriptions, bytes, identities };

// Sizes the arrays for `rows` rows, every row waiting with 0 bytes. Returns
// the array for which memory ran out (the ones made before it are released
// again), or none.
TableArray create_file_table(FileTable& table, std::size_t rows);

// A row whose file was measured at `bytes`, modified at `modified` (ns since 1970).
void set_file_size(FileTable& table, std::size_t row, std::uint64_t bytes,
                   FileIdentity identity = {}, std::int64_t modified = 0);
// A row whose file was not found: never picked.
void set_file_missing(FileTable& table, std::size_t row);
// The description entry of a waiting row, kept in the table's texts.
void set_description(FileTable& table, std::size_t row, std::string_view entry);

// Marks a waiting row placed, its entry none.
void place_row(FileTable& table, std::size_t row);

}  // namespace velm
