/*
 * Builds a floppy image in memory from a geometry. A zero-filled buffer gets a boot sector in
 * sector 0 and the two reserved entries at the start of each FAT copy; the remaining zeros already
 * mean free clusters and an empty root directory. The labelled form starts from the unlabelled
 * one, then overwrites the label field of the boot sector and fills the first root entry.
 */
#include "fat/blank_image.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "fat/boot_code.h"
#include "fat/boot_sector.h"
#include "fat/bytes.h"
#include "fat/dir_entry.h"
#include "fat/fat12.h"
#include "fat/layout.h"

namespace velm::fat {
namespace {

constexpr std::uint8_t jump_short = 0xEB;  // jmp short boot::code
constexpr std::uint8_t no_operation = 0x90;
constexpr std::uint8_t first_floppy_drive = 0x00;

// Copies the text without its final zero and pads nothing, so a text must already have the full
// width of its field.
void put_text(std::span<std::uint8_t> bytes, std::size_t at, const char* text) {
  std::memcpy(&bytes[at], text, std::strlen(text));
}

void write_boot_sector(std::span<std::uint8_t> sector, const Geometry& geometry,
                       std::uint32_t volume_serial) {
  sector[boot::jump] = jump_short;
  // A short jump counts from the byte after its two-byte instruction: 0x3E - 2 gives 0x3C, which
  // lands on the boot code.
  sector[boot::jump + 1] = static_cast<std::uint8_t>(boot::code - (boot::jump + 2));
  sector[boot::jump + 2] = no_operation;
  put_text(sector, boot::oem_name, boot::oem_name_value);
  put16(sector, boot::bytes_per_sector, sector_bytes);
  sector[boot::sectors_per_cluster] = static_cast<std::uint8_t>(geometry.sectors_per_cluster);
  put16(sector, boot::reserved_sectors, format_reserved_sectors);
  sector[boot::fat_count] = format_fat_count;
  put16(sector, boot::root_entries, static_cast<std::uint16_t>(geometry.root_entries));
  put16(sector, boot::total_sectors_16, static_cast<std::uint16_t>(geometry.total_sectors));
  sector[boot::media] = geometry.media;
  put16(sector, boot::sectors_per_fat, static_cast<std::uint16_t>(geometry.sectors_per_fat));
  put16(sector, boot::sectors_per_track, static_cast<std::uint16_t>(geometry.sectors_per_track));
  put16(sector, boot::heads, static_cast<std::uint16_t>(geometry.heads));
  put32(sector, boot::hidden_sectors, 0);
  // Zero tells readers to use the 16-bit count above, which is wide enough for a floppy: 1440 KB
  // is 2880 sectors.
  put32(sector, boot::total_sectors_32, 0);
  sector[boot::drive_number] = first_floppy_drive;
  sector[boot::extended_signature] = boot::extended_signature_value;
  put32(sector, boot::volume_serial, volume_serial);
  put_text(sector, boot::volume_label, boot::no_label);
  put_text(sector, boot::file_system_type, boot::fat12_type);
  const std::span<const std::uint8_t> code = boot_code();
  // The routine cannot run into the signature written next: a static_assert in boot_code.cpp
  // bounds its length.
  std::copy(code.begin(), code.end(), sector.begin() + boot::code);
  put16(sector, boot::signature, boot::signature_value);
}

// Entry 0 holds the media byte, entry 1 the end-of-chain mark; all else is free.
void write_empty_fat(std::span<std::uint8_t> fat, std::uint8_t media) {
  write_fat12_entry(fat, 0, media_entry_high | media);
  write_fat12_entry(fat, 1, end_of_chain);
}

}  // namespace

std::vector<std::uint8_t> blank_image(const Geometry& geometry, std::uint32_t volume_serial) {
  std::vector<std::uint8_t> image(std::size_t{geometry.total_sectors} * sector_bytes, 0);
  const std::span<std::uint8_t> bytes(image);
  write_boot_sector(bytes.first(sector_bytes), geometry, volume_serial);
  const Layout layout = layout_of(geometry);
  for (std::uint32_t copy = 0; copy < layout.fat_count; ++copy) {
    // The span runs on to the end of the image, but two 12-bit entries touch only the first three
    // bytes of this FAT copy.
    write_empty_fat(bytes.subspan(layout.fat_offset(copy)), geometry.media);
  }
  return image;
}

}  // namespace velm::fat

namespace velm::fat {

std::vector<std::uint8_t> blank_image(const Geometry& geometry, std::uint32_t volume_serial,
                                      const VolumeLabel& label, const LocalTime& time) {
  std::vector<std::uint8_t> image = blank_image(geometry, volume_serial);
  // Replaces the "NO NAME" text that the unlabelled image put in the same 11 bytes.
  std::copy(label.begin(), label.end(), image.begin() + boot::volume_label);
  const Layout layout = layout_of(geometry);
  const auto bytes =
      entry::Bytes(std::span(image).subspan(layout.root_offset(), directory_entry_bytes));
  // A directory entry begins with its 8+3 name bytes, so the label goes in whole, without a dot.
  std::copy(label.begin(), label.end(), bytes.begin());
  bytes[entry::attributes] = entry::volume_label;
  // mformat leaves the hundredths of the creation time at 0.
  const FatStamp stamp = fat_stamp(time);
  put16(bytes, entry::creation_time, stamp.time);
  put16(bytes, entry::creation_date, stamp.date);
  // FAT keeps only a date for the last access, so there is no time to store with it.
  put16(bytes, entry::access_date, stamp.date);
  put16(bytes, entry::write_time, stamp.time);
  put16(bytes, entry::write_date, stamp.date);
  // Start cluster and size of the label's entry stay zero, since a label owns no data.
  return image;
}

}  // namespace velm::fat
