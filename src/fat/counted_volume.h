// The FAT12 volume of a plan: a floppy made blank in a format, kept as
// counts and runs instead of bytes. It answers as a Volume over a blank
// image of the format answers (room, lookups and their keys, the clusters
// each change takes, refusals), by the same rules and mostly the same
// functions: names and their keys, aliases, the entries a name takes, a
// folder's growth, the clusters chosen. It holds no data: a file is its
// size and its chain, a folder its entries and the names that find them.
//
// Per folder: its chain, how many entries it has and which of them are
// free (the deleted runs below its end), each file and folder in it with
// its entries, and an index from each long and short key to the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fat/counted_clusters.h"
#include "fat/directory.h"
#include "fat/folder_room.h"
#include "fat/geometry.h"
#include "fat/name_index.h"
#include "fat/short_alias.h"
#include "fat/volume.h"
#include "result/result.h"

namespace velm::fat {

class CountedVolume {
 public:
  // A folder: its number in the volume, the root's 0.
  using FolderId = std::uint32_t;
  static constexpr FolderId root = 0;

  // What one lookup of a name in a folder found, as a Lookup says it; a change takes it as it
  // is until the folder's entries change (ESTALE then).
  struct Found {
    enum class Kind { nothing, file, folder };
    Kind kind = Kind::nothing;
    FolderId folder = root;
    std::uint32_t file = 0;     // what was found: its index among the folder's files
    std::uint32_t slot = 0;     // ... and its short entry
    std::uint32_t entries = 0;  // for nothing: the entries a new file takes, and where they go
    std::optional<Placement> placement;
    // The folder's changes when looked up: of its entry set, of any entry; and the file found
    // as it was then.
    std::uint64_t entry_set = 0;
    std::uint64_t changes = 0;
    std::uint32_t size = 0;
    std::uint32_t start = 0;

    // As Lookup::entry and Lookup::written_entry.
    std::uint32_t entry() const { return kind != Kind::nothing ? slot : no_entry; }
    std::uint32_t written_entry() const;
  };

  // What putting a file's entry back to how it was needs (see save()).
  struct Saved;

  // A blank volume of the format; with `labelled`, its root's first entry holds the label.
  CountedVolume(const Geometry& geometry, bool labelled);

  std::uint32_t cluster_bytes() const { return cluster_bytes_; }
  std::uint32_t free_clusters() const { return clusters_.free_count(); }
  unsigned format_kb() const { return format_kb_; }
  // A folder's first cluster, which names it: 0 for the root.
  std::uint32_t start_cluster(FolderId folder) const;
  // The room for new entries in the folder, as Volume::room.
  FolderRoom room(FolderId folder) const;
  // The entries the folder's clusters hold, free ones too, as Volume::entry_slots.
  std::uint32_t entry_slots(FolderId id) const { return folder(id).slots; }

  // What is in the folder under the name: check_name's errors.
  Result<Found> look_up(FolderId folder, std::string_view name) const;
  // The size of a file found.
  std::uint32_t size_of(const Found& file) const;
  // The folder the lookup of `name` found, or a new one of that name: ENOTDIR for a file,
  // ENOSPC, ESTALE when the folder's entries have changed since the lookup.
  Result<FolderId> make_folder(const Found& at, std::string_view name);
  // A file of `size` bytes where the lookup of `name` said: a new one, or the file found
  // replaced. As Volume::write_file: EISDIR, ENOSPC, ESTALE; nothing changed on failure.
  Status write_file(const Found& at, std::string_view name, std::uint32_t size);
  // Appends `bytes` bytes to the file of that name, making it when absent; as Volume::append.
  Result<AppendUndo> append(FolderId folder, std::string_view name, std::uint32_t bytes);
  // Undoes the file's last append, as Volume::take_back.
  Status take_back(FolderId folder, std::string_view name, const AppendUndo& undo);

  // The clusters and the file's entry as they are now: what a change of that file alone, taken
  // back by restore(), changes.
  Saved save(const Found& file) const;
  // Puts them back, the volume as one opened again over the image it was then would be: the
  // next allocation looks from the first cluster on.
  void restore(const Saved& saved);

 private:
  struct File {
    std::uint32_t first = 0;  // its first entry: a long-name entry, or its short entry
    std::uint32_t slot = 0;   // its short entry
    bool folder = false;
    bool removed = false;
    std::uint32_t size = 0;
    ClusterChain chain;
    FolderId below = root;  // a folder's own
  };

  struct Folder {
    bool is_root = false;
    ClusterChain chain;  // none for the root
    std::uint32_t slots = 0;
    std::uint32_t end = 0;          // entries from here on are free
    std::vector<ClusterRun> holes;  // the free entries below the end, in runs, in order
    std::uint64_t changes = 0;
    std::uint64_t entry_set = 0;
    NameIndex by_long_name;   // folded long name -> file
    NameIndex by_short_name;  // short name text -> file
    AliasHints alias_hints;
    std::vector<File> files;
  };

  Folder& folder(FolderId id) { return folders_[id]; }
  const Folder& folder(FolderId id) const { return folders_[id]; }
  std::uint32_t clusters_for(std::uint32_t bytes) const {
    return static_cast<std::uint32_t>((std::uint64_t{bytes} + cluster_bytes_ - 1) / cluster_bytes_);
  }
  // The lookup as it is now when the folder's entries are those it had: ESTALE otherwise.
  Status current(const Found& at) const;
  FolderRoom room_of(const Folder& dir) const;
  // Where a new run of `count` entries goes in the folder, as Directory::place.
  std::optional<Placement> place(const Folder& dir, std::uint32_t count) const;
  // The first run of `count` free entries, as Directory::find_free.
  std::uint32_t first_free_run(const Folder& dir, std::uint32_t count) const;
  // The short entry of a new entry of the name, and whether long-name entries go before it, as
  // Volume::new_names gives them; nothing when no alias is free.
  std::optional<ShortForm> new_names(Folder& dir, std::string_view name, bool& long_name);
  bool short_name_taken(const Folder& dir, const std::string& text) const;
  // Takes the clusters for the entry of a new file or folder and the folder's growth; false
  // without enough. Its data clusters in data_.
  bool allocate(Folder& dir, std::uint32_t data, std::uint32_t growth);
  // Adds a file of the entries from `first` to the folder, found under its names.
  std::uint32_t add(Folder& dir, const Found& at, std::string_view name, const ShortForm& form,
                    bool long_name);
  void remove(Folder& dir, std::uint32_t file);

  std::uint32_t cluster_bytes_ = 0;
  std::uint32_t per_cluster_ = 0;
  unsigned format_kb_ = 0;
  CountedClusters clusters_;
  std::vector<Folder> folders_;  // the root first, then each in the order made
  // Kept between calls so that lookups need no allocation of their own.
  mutable std::string long_key_;
  mutable std::string short_key_;
  std::vector<std::uint32_t> data_;
  std::vector<std::uint32_t> growth_;
};

struct CountedVolume::Saved {
  CountedClusters clusters;
  FolderId folder = root;
  std::uint32_t file = 0;
  File entry;
};

}  // namespace velm::fat
