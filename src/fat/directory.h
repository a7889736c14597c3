// One directory of a volume, the root or a folder: its entries are read
// once, then indexed by their names and their free ones counted. A folder
// is a chain of clusters and grows by whole ones; the root has its fixed
// entries between the FATs and the data.
//
// Long-name entries that no short entry with their checksum follows
// (orphaned parts, what a write cut off between two clusters of a folder
// leaves, and what fsck.fat -a deletes) are free entries here: new entries
// go over them, and those right after new entries are deleted, so that no
// long name is ever written after or into a broken one, which fsck.fat
// cannot mend.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fat/dir_entry.h"
#include "fat/folder_room.h"
#include "fat/layout.h"
#include "fat/name_index.h"
#include "fat/short_alias.h"
#include "fat/write_log.h"

namespace velm::fat {

// The entries of one file or folder: its long-name entries, if any, then
// its short entry.
struct EntryRun {
  std::uint32_t first = 0;  // the first long-name entry, or the short entry
  std::uint32_t slot = 0;   // the short entry
};

// Where a new run of entries goes.
struct Placement {
  std::uint32_t first = 0;   // its first entry, maybe past the entries the directory has
  std::uint32_t growth = 0;  // clusters the directory grows by first
};

class Directory {
 public:
  // The root directory.
  Directory(std::span<std::uint8_t> image, const Layout& layout);
  // The folder of this chain of clusters (one at least).
  Directory(std::span<std::uint8_t> image, const Layout& layout,
            std::vector<std::uint32_t> clusters);

  bool is_root() const { return clusters_.empty(); }
  // Its first cluster; 0 for the root.
  std::uint32_t first_cluster() const { return is_root() ? 0 : clusters_.front(); }
  std::uint32_t last_cluster() const { return clusters_.back(); }
  // Its clusters in order; none for the root.
  std::span<const std::uint32_t> clusters() const { return clusters_; }
  std::uint32_t entries_per_cluster() const { return per_cluster_; }
  std::uint32_t free_entries() const { return free_; }
  // The entries its clusters hold, free ones too.
  std::uint32_t entries() const { return slots_; }
  bool has_files() const { return files_ > 0; }
  // True when two of its files have names that one lookup could find, or
  // when an entry past its end mark holds something (fsck.fat reads on past
  // it, other programs do not).
  bool malformed() const { return malformed_; }
  // Counts every change of its entries; and the changes of which entries it has (one added,
  // removed, or more clusters for them), after which a lookup made before is stale. A change
  // of one entry in its place (mark_changed) moves no other name.
  std::uint64_t changes() const { return changes_; }
  std::uint64_t entry_set_changes() const { return entry_set_changes_; }
  void mark_changed() { ++changes_; }

  // The file a lookup finds by these keys (long_name_key, short_name_key of
  // the name): its folded long name is the first key, or its short name the
  // second (a short name with bytes past ASCII, in code page 850, is decoded
  // and folded as a long name, and never matched byte for byte); the first
  // such entry.
  std::optional<EntryRun> find(std::string_view long_key, std::string_view short_key) const;
  // True when an entry has this short name (as short_name_text shows it) in
  // ASCII; the aliases we make are ASCII, so no other short name is in
  // their way.
  bool short_name_taken(const std::string& text) const;
  // The alias for a new long name (see short_alias); nothing when every
  // one is taken.
  std::optional<ShortName> make_alias(std::string_view name);
  // Calls f(run) for each file and folder ('.', '..' and the label are none).
  template <typename F>
  void for_each_file(F&& f) const {
    for (std::uint32_t slot = 0; slot < end_; ++slot) {
      if (first_of_[slot] < orphan_part) {
        f(EntryRun{.first = first_of_[slot], .slot = slot});
      }
    }
  }

  entry::ConstBytes bytes(std::uint32_t slot) const;
  entry::Bytes bytes(std::uint32_t slot);
  std::uint64_t offset(std::uint32_t slot) const;
  // Logs the entries [first, first + count) as metadata, one step per run
  // of adjacent bytes.
  void log(std::uint32_t first, std::uint32_t count, WriteLog& log) const;

  FolderRoom room() const;
  // Where a new run of `count` entries goes (see FolderRoom); nothing when
  // the root has no room for it.
  std::optional<Placement> place(std::uint32_t count) const;
  // Adds clusters, zeroed by the caller, to the end of a folder.
  void grow(std::span<const std::uint32_t> clusters);
  // Takes the free entries from first for a file whose short entry, the
  // last of them, the caller has filled: writes the long-name entries before
  // it, indexes the file under the long name (whose key the caller may give)
  // and logs the entries, in an order that shows nothing half written: the
  // orphaned parts the new entries meet deleted first, back to front, then
  // the end mark after them if one is needed, then the entries front to
  // back, so that a cut leaves at most long-name entries before a free one.
  void add(std::uint32_t first, std::u16string_view long_name, std::string_view long_key,
           WriteLog& log);
  // Marks the file's entries free and logs them.
  void remove(const EntryRun& file, WriteLog& log);

 private:
  static constexpr std::uint32_t no_file = std::numeric_limits<std::uint32_t>::max();
  // In first_of_: an orphaned long-name part, free for new entries.
  static constexpr std::uint32_t orphan_part = no_file - 1;

  bool used(std::uint32_t slot) const;
  // The end of the piece of [slot, end) that lies in slot's cluster: the
  // entries one write of adjacent bytes takes (the root's are all adjacent).
  std::uint32_t piece_end(std::uint32_t slot, std::uint32_t end) const;
  // Marks the orphaned parts from `from` on up to the next entry that is
  // none deleted, in the image, and logs them back to front; returns where
  // they end.
  std::uint32_t delete_orphans_after(std::uint32_t from, WriteLog& log);
  // Logs the orphaned parts among [first, end), past first's cluster, as
  // deleted entries written for the time being, back to front.
  void log_orphans_deleted(std::uint32_t first, std::uint32_t end, WriteLog& log) const;
  void index();
  void index_file(const EntryRun& file, std::u16string_view long_name,
                  std::string_view long_key = {});
  std::optional<std::uint32_t> find_free(std::uint32_t count) const;

  std::span<std::uint8_t> image_;
  std::uint64_t root_offset_ = 0;
  std::uint64_t data_offset_ = 0;
  std::uint32_t cluster_bytes_ = 0;
  std::uint32_t per_cluster_ = 0;
  std::vector<std::uint32_t> clusters_;  // empty for the root
  std::uint32_t slots_ = 0;
  std::uint32_t end_ = 0;  // entries from here on are free; the first of them is 0
  std::uint32_t free_ = 0;
  std::uint32_t files_ = 0;
  std::uint32_t first_free_ = 0;  // no entry before it is free
  bool malformed_ = false;
  std::uint64_t changes_ = 0;
  std::uint64_t entry_set_changes_ = 0;
  NameIndex by_long_name_;   // folded name -> short entry
  NameIndex by_short_name_;  // short name text -> short entry
  // For a short entry, the first entry of its file; orphan_part for an
  // orphaned long-name part; else no_file.
  std::vector<std::uint32_t> first_of_;
  // Keys made on the way, kept so that they need no allocation of their own.
  mutable std::string scratch_;
  AliasHints next_alias_;
};

}  // namespace velm::fat
