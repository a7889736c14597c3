// For the tests of Volume: images, volumes and file contents.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fat/blank_image.h"
#include "fat/dir_entry.h"
#include "fat/fat12.h"
#include "fat/volume.h"

namespace velm::fat::testing {

inline constexpr LocalTime test_time = {
    .year = 2024, .month = 5, .day = 17, .hour = 13, .minute = 45, .second = 30};
inline constexpr std::uint32_t test_serial = 0x2024'0517;

inline std::vector<std::uint8_t> blank(unsigned kb) {
  return blank_image(*floppy_format(kb), test_serial);
}

// The volume of an image that must open.
inline Volume open_volume(std::span<std::uint8_t> image) { return Volume::open(image).value(); }

inline std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline Status write(Volume& volume, std::string_view name, std::string_view contents) {
  return volume.write_file(name, static_cast<std::uint32_t>(contents.size()), bytes(contents),
                           test_time);
}

inline std::string read(const Volume& volume, std::string_view name) {
  const Result<std::vector<std::uint8_t>> contents = volume.read_file(name);
  return contents.ok() ? std::string(contents->begin(), contents->end()) : "<error>";
}

// The folder and the name of a path from the root ("a/b/c.txt": a/b and
// c.txt), the folder made when `make` is set.
inline Result<std::pair<Folder, std::string_view>> place_of(Volume& volume, std::string_view path,
                                                            bool make) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) {
    return std::pair{Folder(), path};
  }
  const Result<Folder> folder = make ? volume.make_folder(path.substr(0, slash), test_time)
                                     : volume.find_folder(path.substr(0, slash));
  if (!folder.ok()) {
    return fail(folder.error());
  }
  return std::pair{*folder, path.substr(slash + 1)};
}

// Writes the file at a path, making the folders it needs.
inline Status write_path(Volume& volume, std::string_view path, std::string_view contents) {
  const auto place = place_of(volume, path, true);
  if (!place.ok()) {
    return fail(place.error());
  }
  return volume.write_file(place->first, place->second, static_cast<std::uint32_t>(contents.size()),
                           bytes(contents), test_time);
}

inline std::string read_path(Volume& volume, std::string_view path) {
  const auto place = place_of(volume, path, false);
  if (!place.ok()) {
    return "<error>";
  }
  const Result<std::vector<std::uint8_t>> contents = volume.read_file(place->first, place->second);
  return contents.ok() ? std::string(contents->begin(), contents->end()) : "<error>";
}

// For images broken on purpose.
// The clusters of the file at a path, in order.
inline std::vector<std::uint32_t> clusters_of(Volume& volume, const Layout& layout,
                                              std::string_view path) {
  std::vector<std::uint32_t> clusters;
  const auto place = place_of(volume, path, false);
  if (!place.ok()) {
    return clusters;
  }
  for (const WriteStep& run : volume.data_runs(place->first, place->second)) {
    for (std::uint64_t at = run.offset; at < run.offset + run.length;
         at += layout.cluster_bytes()) {
      clusters.push_back(
          static_cast<std::uint32_t>((at - layout.data_offset()) / layout.cluster_bytes()) +
          first_cluster);
    }
  }
  return clusters;
}

// The short entry of that stored name (11 bytes, "NAME    EXT"), in the
// root or in any folder; nothing when there is none.
inline std::optional<entry::Bytes> short_entry(std::span<std::uint8_t> image, const Layout& layout,
                                               const char* stored) {
  for (std::size_t at = layout.root_offset(); at + directory_entry_bytes <= image.size();
       at += directory_entry_bytes) {
    if (std::equal(stored, stored + short_name_length,
                   image.begin() + static_cast<std::ptrdiff_t>(at)) &&
        (image[at + entry::attributes] & entry::long_name_mask) != entry::long_name) {
      return entry::Bytes(image.subspan(at, directory_entry_bytes));
    }
  }
  return std::nullopt;
}

// Sets a FAT entry in every copy.
inline void set_fat(std::span<std::uint8_t> image, const Layout& layout, std::uint32_t cluster,
                    std::uint16_t value) {
  for (std::uint32_t copy = 0; copy < layout.fat_count; ++copy) {
    write_fat12_entry(image.subspan(layout.fat_offset(copy)), cluster, value);
  }
}

}  // namespace velm::fat::testing
