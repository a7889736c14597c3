// The files and folders a run with -r distributes, as the walk of its path
// words found them (tree_walk.h): compact enough for millions of files.
//
// Folders are in depth-first preorder, folders[0] being the root of the
// disk. A folder's files are contiguous in `files`, in the order of the
// folders. The files of the root are the files named directly, in the order
// of their path words (a file named twice is there twice); every other
// folder's files are sorted by name, bytewise. Each path word that names a
// folder adds it as a child of the root, in the order of the words, with
// its subfolders behind it, each folder's subfolders in the order of their
// names.
//
// Texts are kept once, in `names` and `descriptions`; a file's or a folder's
// source path and its path on the disk are made from its folder's chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "os/platform.h"

namespace velm {

// Part of one of the tree's texts; length 0: none.
struct TextSpan {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

inline constexpr std::uint32_t no_folder = std::numeric_limits<std::uint32_t>::max();
inline constexpr std::uint32_t disk_root = 0;

struct WalkedFolder {
  // Its path from its parent's source path: the path word as given for a
  // folder that a word names, its name in its parent below.
  TextSpan source;
  // Its name on the disk; none for the root and for the folder of a word
  // that has no name of its own ('.', '..', '/', a word ending in "/." or
  // "/.."), whose contents go into the root.
  TextSpan name;
  // Its entry in its parent's description list.
  TextSpan description;
  std::int64_t modified = 0;
  std::uint64_t device = 0;  // which directory it is (0 for the root of the disk)
  std::uint64_t inode = 0;
  std::uint32_t parent = no_folder;  // no_folder for the root alone
  std::uint32_t first_file = 0;      // its files: first_file to first_file + file_count
  std::uint32_t file_count = 0;
  // A file or a folder of the tree lies directly in it; a folder with a
  // name that holds nothing is copied as an empty folder.
  bool holds_anything = false;
  // Not all of it could be read: it is no empty folder to copy.
  bool read_failed = false;
};

struct WalkedFile {
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;  // nanoseconds since 1970, as measured
  std::uint64_t device = 0;      // what tells files apart: the file a link leads to
  std::uint64_t inode = 0;
  // Its path from its folder's source path: its name, or the path word of a
  // file named directly; the last component is its name on the disk.
  TextSpan source;
  // Its entry in its source folder's description list.
  TextSpan description;
  std::uint32_t folder = disk_root;
  bool readable = true;  // its mode lets velm open it (as stat said)
};

// Why a path word yields no file to copy.
enum class UnusedReason {
  not_found,         // names no file
  directory,         // a directory, in a run without -r
  hidden,            // its name begins with a dot
  description_list,  // DESCRIPT.ION in any letter case: its lines go with their files
  not_regular,       // a FIFO, a device or a socket
  holds_nothing,     // a folder without a name of its own ('.', '/') with nothing to copy in it
};

// What the analysis found that the user is told of, in the order found.
enum class SourceWarningKind {
  unused_word,           // a path word, typed or listed, that yields no file: `reason`
  link_to_directory,     // not followed
  unreadable_directory,  // not read, or not all of it: the run ends with exit status 1
  same_fat_path,         // two sources that a FAT disk takes for one path (`other`)
  list_named_folder,     // a folder named like a description list: left out with what it holds
  dead_link,             // a link that leads to no file (or to itself): left out
  run_image,             // an image the run's drive writes: left out
  piece_name_taken,      // a file not cut: a name of the set (`other`) is a name of its pieces
  too_many_pieces,       // a file not cut: it would need more than 999 pieces
  long_dos_paths,        // `error` paths on the disk longer than DOS reads, the first `path`
};

struct SourceWarning {
  SourceWarningKind kind = SourceWarningKind::unused_word;
  std::string path;   // as found: the path word, or its path below it
  int error = 0;      // of an unreadable directory
  std::string other;  // the second source of a pair
  UnusedReason reason = UnusedReason::not_found;
};

// Appends text to texts and returns where it is there; throws std::bad_alloc when the spans
// cannot point at it.
TextSpan keep_text(std::string& texts, std::string_view text);

// The console text of a warning.
std::string warning_text(const SourceWarning& warning);

struct SourceTree {
  std::vector<WalkedFolder> folders;  // folders[disk_root] is the root of the disk
  std::vector<WalkedFile> files;
  std::string names;         // what the spans of sources and names point into
  std::string descriptions;  // what the spans of descriptions point into
  // In the order found, each once.
  std::vector<SourceWarning> warnings;
  // The description lists read.
  std::vector<FileStatus> lists_read;

  std::string_view name_text(TextSpan span) const;
  std::string_view description_text(TextSpan span) const;

  // "TREE/src", as the source is named: the path word, then '/' and the
  // names below it.
  std::string folder_source_path(std::uint32_t folder) const;
  // Appends the folder's source path to path.
  void append_folder_source_path(std::uint32_t folder, std::string& path) const;
  // "TREE/src" on the disk: the names of its chain, '/' between them; "" for
  // the root and the folders without a name.
  std::string folder_disk_path(std::uint32_t folder) const;
  std::string file_source_path(std::size_t file) const;
  std::string file_disk_path(std::size_t file) const;
  // The file's name on the disk.
  std::string_view file_disk_name(std::size_t file) const;

  // A directory could not be read, or the walk left something of the tree out: the run ends
  // with exit status 1.
  bool read_failed() const;

  // Each array holds no more room than it uses (a walk leaves them room to grow).
  void shrink_to_fit();
  // Once the files' entries are copied out (into the file table): the descriptions keep only
  // the folders' entries, and the files' spans become none.
  void drop_file_entries();
};

}  // namespace velm
