/*
 * Holds the table of floppy formats and hands it out whole or by capacity. The table is constant
 * data with static storage, so what both functions return stays valid for the whole run and is not
 * the caller's to free. A compile-time check works out the derived numbers of each row again, so a
 * mistyped row stops the build instead of yielding a broken image.
 */
#include "fat/geometry.h"

#include <algorithm>
#include <array>

#include "fat/fat12.h"

namespace velm::fat {
namespace {

// clang-format off
constexpr std::array<Geometry, 8> formats = {{
    {.kb = 160,  .total_sectors = 320,  .sectors_per_cluster = 1, .clusters = 313,  .root_entries = 64,  .sectors_per_fat = 1, .sectors_per_track = 8,  .heads = 1, .media = 0xFE},
    {.kb = 180,  .total_sectors = 360,  .sectors_per_cluster = 1, .clusters = 351,  .root_entries = 64,  .sectors_per_fat = 2, .sectors_per_track = 9,  .heads = 1, .media = 0xFC},
    {.kb = 320,  .total_sectors = 640,  .sectors_per_cluster = 2, .clusters = 315,  .root_entries = 112, .sectors_per_fat = 1, .sectors_per_track = 8,  .heads = 2, .media = 0xFF},
    {.kb = 360,  .total_sectors = 720,  .sectors_per_cluster = 2, .clusters = 354,  .root_entries = 112, .sectors_per_fat = 2, .sectors_per_track = 9,  .heads = 2, .media = 0xFD},
    {.kb = 720,  .total_sectors = 1440, .sectors_per_cluster = 2, .clusters = 713,  .root_entries = 112, .sectors_per_fat = 3, .sectors_per_track = 9,  .heads = 2, .media = 0xF9},
    {.kb = 1200, .total_sectors = 2400, .sectors_per_cluster = 1, .clusters = 2371, .root_entries = 224, .sectors_per_fat = 7, .sectors_per_track = 15, .heads = 2, .media = 0xF9},
    {.kb = 1440, .total_sectors = 2880, .sectors_per_cluster = 1, .clusters = 2847, .root_entries = 224, .sectors_per_fat = 9, .sectors_per_track = 18, .heads = 2, .media = 0xF0},
    {.kb = 2880, .total_sectors = 5760, .sectors_per_cluster = 2, .clusters = 2863, .root_entries = 240, .sectors_per_fat = 9, .sectors_per_track = 36, .heads = 2, .media = 0xF0},
}};
// clang-format on

// The cluster count of each row follows from the others.
constexpr bool consistent(const Geometry& g) {
  // For 1440: 1 reserved sector, 2 * 9 for the FATs and 224 * 32 / 512 = 14 for the root give 33,
  // and (2880 - 33) / 1 = 2847 clusters. The last test asks that one FAT has room for an entry per
  // cluster plus those before first_cluster.
  const std::uint32_t data_start = data_start_sector(g);
  return g.total_sectors == g.kb * 1024 / sector_bytes &&
         g.clusters == (g.total_sectors - data_start) / g.sectors_per_cluster &&
         fat12_bytes(first_cluster + g.clusters) <= g.sectors_per_fat * sector_bytes;
}
static_assert(std::all_of(formats.begin(), formats.end(), consistent));

}  // namespace

std::span<const Geometry> floppy_formats() { return formats; }

// Capacity is the key because it differs in each row, while media bytes repeat: 720 and 1200 share
// 0xF9.
const Geometry* floppy_format(unsigned kb) {
  const auto it =
      std::find_if(formats.begin(), formats.end(), [kb](const Geometry& g) { return g.kb == kb; });
  return it == formats.end() ? nullptr : &*it;
}

}  // namespace velm::fat
