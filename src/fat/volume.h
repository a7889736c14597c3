// A FAT12 volume in an image held in memory: files in its root directory
// and in folders at any depth are found, written, appended to and read, and
// folders made. No I/O: every change is made in the image, and
// take_writes() says which bytes to write back, in which order.
//
// Crash safety: a disk cut off after any of those steps holds every file that
// was whole before, unchanged; what fsck.fat -a repairs there (lost clusters,
// FAT copies that differ, long-name entries without their short entry, a
// chain longer than its file) loses no file, and a change written on such a
// disk, repaired or not, leaves no more than that. Steps are written from the
// image as it is when they are taken (or as their kind says: zeros, deleted
// entries), so this holds when the writes are taken and written after each
// change. A change writes, in this order:
//   1. the file's data (or the caller does, into data_runs, before the rest);
//   2. the clusters that new folders or a growing folder take, whole: a new
//      folder's '.' and '..', the entries of the new folders in it, zeros
//      past them; a folder's new clusters as zeros, whatever entries go into
//      them in 5.;
//   3. both FATs, each copy in turn: the entries of the new clusters;
//   4. the FAT entry that links new clusters onto a chain that exists: a
//      grown folder's (its new clusters, zeros on the disk, show nothing
//      more) or an appended file's;
//   5. the directory entries, in the clusters the folder had and in its new
//      ones alike: the orphaned long-name entries that the new entries go
//      over past the cluster they begin in, or that are left right after
//      them, deleted, back to front; the one that must now mark the
//      directory's end; then the long-name entries and the short entry that
//      leads to the new clusters, front to back. A cut among them leaves
//      long-name entries before a free one, which fsck.fat -a deletes and a
//      later change takes as free entries; never an entry set over a cluster
//      the folder does not reach yet, nor a long name that runs into
//      another;
//   6. for a replace or a cut, the FAT entries of the clusters it frees.
// No chain reaches a cluster before the cluster's own FAT entry is on the
// disk. A new folder is reached only through its entry, so what steps 2.
// and 3. put below it may be in any order before.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fat/directory.h"
#include "fat/fat_table.h"
#include "fat/fat_time.h"
#include "fat/folder_room.h"
#include "fat/layout.h"
#include "fat/write_log.h"
#include "result/result.h"

namespace velm::fat {

// What it takes to undo an append.
struct AppendUndo {
  std::uint32_t previous_size = 0;
  bool created = false;  // the append made the file
  // The file's modification time, access date and attributes (an append
  // sets the archive bit) before the append.
  std::uint16_t previous_date = 0;
  std::uint16_t previous_time = 0;
  std::uint16_t previous_access_date = 0;
  std::uint8_t previous_attributes = 0;
};

// A folder of a volume: the root (as made by default), or one that
// find_folder or make_folder of the same volume gave.
class Folder {
 public:
  Folder() = default;
  bool is_root() const { return id_ == 0; }
  bool operator==(const Folder&) const = default;

 private:
  friend class Volume;
  explicit Folder(std::uint32_t id) : id_(id) {}
  std::uint32_t id_ = 0;
};

// The number of no directory entry.
inline constexpr std::uint32_t no_entry = 0xFFFF'FFFFu;

// What one lookup of a name in a folder found: nothing, a file, or a folder;
// and for nothing, where a new file of the name would go. A write takes it
// as it is, without looking the name up again, until the folder changes.
class Lookup {
 public:
  enum class Kind { nothing, file, folder };

  Kind kind() const { return kind_; }
  Folder folder() const { return folder_; }
  const std::string& name() const { return name_; }
  // Of the file or folder found; 0 for nothing.
  std::uint8_t attributes() const { return attributes_; }
  std::uint32_t size() const { return size_; }
  // The time of the last change of what was found, as fat_stamp gives it; 0 for nothing.
  std::uint16_t date() const { return date_; }
  std::uint16_t time() const { return time_; }
  // A file velm never replaces nor appends to: read-only, hidden or system.
  bool protected_file() const;
  // The key under which the folder finds the name: two names with one key
  // are one file there (a long name and the short name of one file too).
  std::string key() const;
  // For nothing: the directory entries the new file takes (entries_for_name),
  // and the clusters the folder grows by to take them; no growth when the
  // root has no room for them.
  std::uint32_t entries() const { return entries_; }
  std::optional<std::uint32_t> growth() const;
  // The key the name has once a write_file of this lookup has made or replaced its file.
  std::string written_key() const;
  // The same keys as numbers, for a file or folder found (its short entry): the number of the
  // entry; no_entry for nothing.
  std::uint32_t entry() const;
  std::uint32_t written_entry() const;
  // The entries a write_file of this lookup changes in the folder's clusters it has now: from
  // the first, `count` of them (the one after a new run too, which may become its end mark).
  std::uint32_t first_changed_entry() const;
  std::uint32_t changed_entries() const;

 private:
  friend class Volume;

  Kind kind_ = Kind::nothing;
  Folder folder_;
  std::string name_;
  std::uint8_t attributes_ = 0;
  std::uint32_t size_ = 0;
  std::uint16_t date_ = 0;
  std::uint16_t time_ = 0;
  std::uint32_t start_ = 0;  // first cluster of what was found
  EntryRun run_;             // its entries
  std::uint32_t entries_ = 0;
  std::optional<Placement> placement_;  // of a new file
  std::uint64_t changes_ = 0;           // the folder's, when looked up
  std::uint64_t entry_set_changes_ = 0;
};

// A file or folder of a folder, as its entries hold it.
struct Entry {
  std::string name;  // its long name in UTF-8, else its short name (a part in small letters where
                     // its case bits say so)
  bool folder = false;
  std::uint8_t attributes = 0;
  std::uint32_t size = 0;
  std::uint16_t date = 0;  // of its last change, as fat_stamp gives it
  std::uint16_t time = 0;
  std::uint32_t start = 0;  // its first cluster
};

class Volume {
 public:
  // The volume of an image that must outlive it, checked: EINVAL when it is
  // no FAT12 image we can use; EUCLEAN when its FAT or directory tree is
  // not sound (see volume_check.cpp).
  static Result<Volume> open(std::span<std::uint8_t> image);

  Volume(Volume&&) = default;
  Volume& operator=(Volume&&) = default;

  std::uint32_t cluster_bytes() const { return layout_.cluster_bytes(); }
  // Directory entries a folder's cluster holds (for new_folder_clusters).
  std::uint32_t entries_per_cluster() const { return cluster_bytes() / directory_entry_bytes; }
  std::uint32_t total_clusters() const { return layout_.clusters; }
  std::uint32_t free_clusters() const { return fat_.free_count(); }
  std::uint32_t free_root_entries() const { return directories_.front().free_entries(); }
  // The capacity in KB of the table format this volume's geometry is, or 0.
  unsigned format_kb() const { return format_kb_; }
  // True when the root holds a file or directory (the label and deleted entries do not count).
  bool root_has_files() const { return directories_.front().has_files(); }

  // Folders. A path names folders from the root, separated by '/'; "" is
  // the root.
  // The folder of that path: check_name's errors for a part, ENOENT when
  // one is missing, ENOTDIR when one is a file.
  Result<Folder> find_folder(std::string_view path) const;
  // The folder of that path, made where missing with the time `time` (an
  // existing one is used as it is), all in one change: as find_folder,
  // ENOTDIR, ENOSPC. Changes nothing on failure.
  Result<Folder> make_folder(std::string_view path, const LocalTime& time);
  // The folder the lookup found, or a new one of its name; ENOTDIR for a
  // file, ENOSPC, ESTALE when the folder's entries have changed since the lookup.
  Result<Folder> make_folder(const Lookup& at, const LocalTime& time);
  // The room for new entries in the folder.
  FolderRoom room(Folder folder) const;
  // The entries the folder's clusters hold, free ones too (the root's fixed number for it).
  std::uint32_t entry_slots(Folder folder) const;
  // Where entries [first, first + count) of the folder lie in the image, as far as its
  // clusters reach: one range per cluster (none for the root's, which lie before the data).
  std::vector<WriteStep> entry_ranges(Folder folder, std::uint32_t first,
                                      std::uint32_t count) const;
  // The folder's first cluster, which names it as long as it stands: 0 for the root.
  std::uint32_t start_cluster(Folder folder) const;
  // Where the folder's entries lie in the image: its clusters as byte ranges, adjacent ones
  // joined; the root's fixed entries for the root.
  std::vector<WriteStep> folder_runs(Folder folder) const;

  // What is in the folder under the name: check_name's errors; EINVAL for
  // a Folder that is none of this volume's (as far as it can tell: a Folder
  // is valid only for the volume that gave it).
  Result<Lookup> look_up(Folder folder, std::string_view name) const;
  // Writes `size` bytes of data (none to plan: clusters and entries taken,
  // no data written) as the file the lookup answered for: a new file where
  // it said, or the file it found replaced, its names kept. Returns where
  // the data lies (see data_runs), valid until the next change. Changes
  // nothing on failure: EINVAL when data is neither empty nor `size` bytes;
  // ENOSPC without the entries or clusters (a replace needs room while the
  // old file stands); EISDIR for a folder; EACCES for a protected file;
  // ESTALE when the folder's entries have changed since the lookup (another
  // entry changed in its place, as an append changes it, leaves it good). `time` is the
  // modification time; a new file takes it as its creation time too, and
  // every write sets the access date to its date.
  Result<std::span<const WriteStep>> write_file(const Lookup& at, std::uint32_t size,
                                                std::span<const std::uint8_t> data,
                                                const LocalTime& time);

  // The same by name in a folder, each with one lookup of its own.
  Status write_file(Folder folder, std::string_view name, std::uint32_t size,
                    std::span<const std::uint8_t> data, const LocalTime& time);
  // Appends bytes to the file, creating it when absent; fails as write_file does, with EFBIG
  // past 4 GiB and EIO when the file's chain does not match its size.
  Result<AppendUndo> append(Folder folder, std::string_view name,
                            std::span<const std::uint8_t> bytes, const LocalTime& time);
  // Undoes the file's last append (made after its other changes); ENOENT, EINVAL when shorter.
  Status take_back(Folder folder, std::string_view name, const AppendUndo& undo);
  // The file's bytes; ENOENT, EISDIR, EIO when its chain is shorter than its size.
  Result<std::vector<std::uint8_t>> read_file(Folder folder, std::string_view name) const;
  // The file's last byte; ENODATA for an empty file, else as read_file.
  Result<std::uint8_t> last_byte(Folder folder, std::string_view name) const;
  // Where the data of the file of that name lies in the image: its clusters
  // as byte ranges in the order of its data, adjacent ones joined, the last
  // one whole (past the file's end); empty for an empty file or none found.
  // A file written without its data gets it there from the caller.
  std::vector<WriteStep> data_runs(Folder folder, std::string_view name) const;

  // The same in the root.
  // The root directory slot of the file that a lookup of the name finds (by
  // its long name or its short one, as FAT finds names); nullopt when none.
  // A replace keeps the slot of the file it replaces.
  std::optional<std::uint32_t> slot_of(std::string_view name) const;
  Status write_file(std::string_view name, std::uint32_t size, std::span<const std::uint8_t> data,
                    const LocalTime& time) {
    return write_file(Folder(), name, size, data, time);
  }
  Result<AppendUndo> append(std::string_view name, std::span<const std::uint8_t> bytes,
                            const LocalTime& time) {
    return append(Folder(), name, bytes, time);
  }
  Status take_back(std::string_view name, const AppendUndo& undo) {
    return take_back(Folder(), name, undo);
  }
  Result<std::vector<std::uint8_t>> read_file(std::string_view name) const {
    return read_file(Folder(), name);
  }
  Result<std::uint8_t> last_byte(std::string_view name) const { return last_byte(Folder(), name); }
  std::vector<WriteStep> data_runs(std::string_view name) const {
    return data_runs(Folder(), name);
  }

  // What a folder holds, for reading it back (volume_listing.cpp).
  // Its files and folders in the order of their entries ('.', '..' and the label are none).
  std::vector<Entry> entries(Folder folder) const;
  // The folder that a folder's entry of entries() leads to.
  Folder folder_of(const Entry& entry) const { return folder_at(entry.start); }
  // Where the data of a file's entry of entries() lies, as data_runs says it.
  std::vector<WriteStep> entry_runs(const Entry& entry) const;
  // Takes the file of that name off the folder: its entries freed first, then its clusters;
  // look_up's errors, ENOENT when there is none, EISDIR for a folder.
  Status remove_file(Folder folder, std::string_view name);

  // The ranges changed since the last call, in the order they must reach the disk.
  std::vector<WriteStep> take_writes() { return log_.take(); }
  // From now on no writes are recorded: the image is a plan's, never
  // written back.
  void plan_only() { log_.turn_off(); }

 private:
  Volume(std::span<std::uint8_t> image, const Layout& layout);

  // The check of open().
  Status check();
  // The claims of the chain from start on the map of claimed clusters: its
  // length, or EUCLEAN when it leaves the data clusters, loops or meets a
  // claimed cluster.
  Result<std::uint32_t> claim_chain(std::uint32_t start, std::vector<bool>& claimed) const;

  Directory& directory(Folder folder) const { return directories_[folder.id_]; }
  bool owns(Folder folder) const { return folder.id_ < directories_.size(); }
  // The folder whose chain begins at this cluster, its directory read and
  // indexed the first time.
  Folder folder_at(std::uint32_t first) const;
  // A folder of this chain, read and indexed now.
  Folder add_folder(std::vector<std::uint32_t> chain) const;
  // The directory of the lookup, whose entries must be those it had then, what it found
  // unchanged (ESTALE otherwise); and the lookup as it is now.
  Result<Directory*> current(const Lookup& at, Lookup& now) const;
  // The file of that name: look_up's errors, ENOENT, EISDIR for a folder.
  Result<Lookup> find_file(Folder folder, std::string_view name) const;
  // The short entry of a new entry of that name in the directory, and its
  // long name into long_name_ (empty for none).
  Result<ShortForm> new_names(Directory& directory, std::string_view name);
  // The long name of a new entry of that name into long_name_.
  void set_long_name(std::string_view name);
  // Clusters for data and for the directory's growth, the growth chained
  // (in memory), or ENOSPC.
  Status allocate(const Directory& directory, std::uint32_t data_clusters, std::uint32_t growth);
  // Grows the directory by the clusters allocate() found for it: zeroes them
  // and logs them as zeros, logs the FAT entries of every new cluster (the
  // data's chained already), then the link from the directory's last
  // cluster; the new entries go in after.
  void grow(Directory& directory);
  // Fills a short entry of a new file or folder.
  static void fill_entry(entry::Bytes bytes, const ShortForm& form, std::uint8_t attributes,
                         std::uint32_t start, std::uint32_t size, const LocalTime& time);
  // Fills the short entry of a new file or folder, its entries from first
  // on, and adds it with the long name new_names() left; logs into `log`.
  void add_entry(Directory& directory, std::uint32_t first, std::string_view name,
                 const ShortForm& form, std::uint8_t attributes, std::uint32_t start,
                 std::uint32_t size, const LocalTime& time, WriteLog& log);
  Status create(Directory& directory, const Lookup& at, std::uint32_t size,
                std::span<const std::uint8_t> data, const LocalTime& time);
  Status replace(Directory& directory, const Lookup& file, std::uint32_t size,
                 std::span<const std::uint8_t> data, const LocalTime& time);
  // Makes the folder the lookup found missing in `parent`, and in it the
  // folders `below`, each in the one before: the deepest one.
  Result<Folder> create_folders(Directory& parent, const Lookup& at,
                                std::span<const std::string_view> below, const LocalTime& time);
  Status cut_back(Directory& directory, const Lookup& file, const AppendUndo& undo);
  void remove(Directory& directory, const Lookup& file);
  // Sets the archive bit, the modification time and the access date of a
  // file that is written.
  static void mark_written(entry::Bytes bytes, const LocalTime& time);
  // Copies data into the clusters from byte `skip` of the first, zeroes the
  // rest of the last cluster written, and logs the runs.
  void put_data(std::span<const std::uint32_t> clusters, std::uint32_t skip,
                std::span<const std::uint8_t> data);
  // The runs of these clusters of a file.
  void runs_of(std::span<const std::uint32_t> clusters, std::vector<WriteStep>& runs) const;

  std::span<std::uint8_t> image_;
  Layout layout_;
  unsigned format_kb_ = 0;
  FatTable fat_;
  // The root first, then each folder in the order it was first used; a
  // Folder is an index here.
  mutable std::deque<Directory> directories_;
  // For a folder's first cluster, its index in directories_ plus one (0:
  // not read yet); empty until a folder is used.
  mutable std::vector<std::uint32_t> folder_of_cluster_;
  WriteLog log_;
  // Kept between calls so that lookups and writes need no allocation of
  // their own.
  mutable std::string long_key_;
  mutable std::string short_key_;
  // The last lookups, good while their folder is unchanged: a copy looks its
  // names up several times before it changes anything.
  static constexpr std::size_t remembered_lookups = 4;
  mutable std::array<std::optional<Lookup>, remembered_lookups> remembered_;
  mutable std::size_t next_remembered_ = 0;
  std::u16string long_name_;
  std::vector<std::uint32_t> data_clusters_;
  std::vector<std::uint32_t> growth_clusters_;
  std::vector<WriteStep> runs_;  // of the last write
};

}  // namespace velm::fat
