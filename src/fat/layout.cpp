/*
 * Builds a Layout either from a row of the format table or from the boot sector of an image, and
 * names the format a layout matches. read_layout refuses with EINVAL whatever falls outside its
 * limits, so a layout it returns has a data area inside the image and FATs large enough for its
 * clusters.
 */
#include "fat/layout.h"

#include <cerrno>

#include "fat/boot_sector.h"
#include "fat/bytes.h"

namespace velm::fat {
namespace {

constexpr std::uint32_t max_sectors_per_cluster = 2;  // clusters of 512 or 1024 bytes
constexpr std::uint32_t max_fat_count = 2;

}  // namespace

Layout layout_of(const Geometry& geometry) {
  return Layout{.total_sectors = geometry.total_sectors,
                .sectors_per_cluster = geometry.sectors_per_cluster,
                .reserved_sectors = format_reserved_sectors,
                .fat_count = format_fat_count,
                .sectors_per_fat = geometry.sectors_per_fat,
                .root_entries = geometry.root_entries,
                .sectors_per_track = geometry.sectors_per_track,
                .heads = geometry.heads,
                .media = geometry.media,
                .clusters = geometry.clusters};
}

Result<Layout> read_layout(std::span<const std::uint8_t> image) {
  // The fields below are read straight from the first sector, so it has to be there in full.
  if (image.size() < sector_bytes) {
    return fail(EINVAL);
  }
  Layout layout;
  layout.sectors_per_cluster = image[boot::sectors_per_cluster];
  layout.reserved_sectors = get16(image, boot::reserved_sectors);
  layout.fat_count = image[boot::fat_count];
  layout.root_entries = get16(image, boot::root_entries);
  layout.total_sectors = get16(image, boot::total_sectors_16);
  // A zero in the 16-bit field means that the count is in the 32-bit one.
  if (layout.total_sectors == 0) {
    layout.total_sectors = get32(image, boot::total_sectors_32);
  }
  layout.media = image[boot::media];
  layout.sectors_per_fat = get16(image, boot::sectors_per_fat);
  layout.sectors_per_track = get16(image, boot::sectors_per_track);
  layout.heads = get16(image, boot::heads);

  const std::uint32_t root_bytes = layout.root_entries * directory_entry_bytes;
  // The zero tests also protect the division further down. The image may be longer than
  // total_sectors says, but not shorter. That product is taken in 64 bits because 8388608 sectors
  // * 512 is 2^32, which would wrap to 0.
  if (get16(image, boot::bytes_per_sector) != sector_bytes || layout.sectors_per_cluster == 0 ||
      layout.sectors_per_cluster > max_sectors_per_cluster || layout.fat_count == 0 ||
      layout.fat_count > max_fat_count || layout.reserved_sectors == 0 ||
      layout.root_entries == 0 || root_bytes % sector_bytes != 0 || layout.sectors_per_fat == 0 ||
      std::uint64_t{layout.total_sectors} * sector_bytes > image.size()) {
    return fail(EINVAL);
  }
  // Fits in 32 bits: each term is at most 0xFFFF sectors.
  const std::uint32_t data_sector = layout.data_sector();
  // Leaves at least one sector for data and keeps the subtraction below from wrapping.
  if (data_sector >= layout.total_sectors) {
    return fail(EINVAL);
  }
  // Rounds down: a last sector too few to fill a cluster belongs to none.
  layout.clusters = (layout.total_sectors - data_sector) / layout.sectors_per_cluster;
  // The FAT also holds the entries before first_cluster, so these are added before its size is
  // compared.
  if (layout.clusters == 0 || layout.clusters > max_fat12_clusters ||
      fat12_bytes(layout.clusters + first_cluster) > layout.sectors_per_fat * sector_bytes) {
    return fail(EINVAL);
  }
  return layout;
}

// Returns 0 when no format matches, a value no row of the table uses.
unsigned format_kb(const Layout& layout) {
  // The cluster count follows from the other fields, in the table as on a disk.
  for (const Geometry& geometry : floppy_formats()) {
    // All fields have to agree, so an image with the size of a known format but, say, another root
    // directory size does not count as that format.
    if (layout == layout_of(geometry)) {
      return geometry.kb;
    }
  }
  return 0;
}

}  // namespace velm::fat
