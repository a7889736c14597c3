// The root directory of a volume: read once, then its entries are indexed by
// their names and the free ones counted.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fat/dir_entry.h"
#include "fat/layout.h"

namespace velm::fat {

// The entries of one file or directory: its long-name entries, if any, then
// its short entry.
struct RootFile {
  std::uint32_t first = 0;  // the first long-name entry, or the short entry
  std::uint32_t slot = 0;   // the short entry
};

class RootDirectory {
 public:
  RootDirectory(std::span<std::uint8_t> image, const Layout& layout);

  // The file a lookup of the name finds: its folded long name is the name
  // folded, or its short name is the name with ASCII letters upper-cased (a
  // short name with bytes past ASCII, in code page 850, is decoded and folded
  // as a long name, and never matched byte for byte); the first such entry.
  std::optional<RootFile> find(std::string_view name) const;
  // True when an entry has this short name (as short_name_text shows it) in
  // ASCII; the aliases we make are ASCII, so no other short name is in
  // their way.
  bool short_name_taken(const std::string& text) const;
  std::uint32_t free_entries() const { return free_; }
  bool has_files() const { return files_ > 0; }

  entry::ConstBytes bytes(std::uint32_t slot) const;
  entry::Bytes bytes(std::uint32_t slot);
  std::uint64_t offset(std::uint32_t slot) const;
  // The first run of `count` consecutive free entries; nothing when none.
  std::optional<std::uint32_t> find_free(std::uint32_t count) const;
  // Takes the free entries from first for a file whose short entry, the
  // last of them, the caller has filled: writes the long-name entries before
  // it and indexes the file. Returns how many entries from first changed (one
  // more when an entry past them must now mark the end of the directory).
  std::uint32_t add(std::uint32_t first, std::u16string_view long_name);
  // Marks the file's entries free.
  void remove(const RootFile& file);

 private:
  bool used(std::uint32_t slot) const;
  void index();
  void index_file(const RootFile& file, std::u16string_view long_name);

  std::span<std::uint8_t> image_;
  std::uint64_t offset_ = 0;
  std::uint32_t slots_ = 0;
  std::uint32_t end_ = 0;  // entries from here on are free; the first of them is 0
  std::uint32_t free_ = 0;
  std::uint32_t files_ = 0;
  std::unordered_map<std::string, std::uint32_t> by_long_name_;   // folded name -> short entry
  std::unordered_map<std::string, std::uint32_t> by_short_name_;  // short name text -> short entry
  std::vector<std::uint32_t> first_of_;  // for a short entry, the first entry of its file
  std::uint32_t first_free_ = 0;         // no entry before it is free
};

}  // namespace velm::fat
