// Offsets and values of the boot sector of a FAT12 volume.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velm::fat::boot {

// Byte offsets from the start of the sector. A field reaches to the next offset, so 0x0B to 0x0D
// is two bytes; drive_number is the exception, using one byte and leaving 0x25 unused.
inline constexpr std::size_t jump = 0x00;
inline constexpr std::size_t oem_name = 0x03;
inline constexpr std::size_t bytes_per_sector = 0x0B;
inline constexpr std::size_t sectors_per_cluster = 0x0D;
inline constexpr std::size_t reserved_sectors = 0x0E;
inline constexpr std::size_t fat_count = 0x10;
inline constexpr std::size_t root_entries = 0x11;
inline constexpr std::size_t total_sectors_16 = 0x13;
inline constexpr std::size_t media = 0x15;
inline constexpr std::size_t sectors_per_fat = 0x16;
inline constexpr std::size_t sectors_per_track = 0x18;
inline constexpr std::size_t heads = 0x1A;
inline constexpr std::size_t hidden_sectors = 0x1C;
inline constexpr std::size_t total_sectors_32 = 0x20;
inline constexpr std::size_t drive_number = 0x24;
inline constexpr std::size_t extended_signature = 0x26;
inline constexpr std::size_t volume_serial = 0x27;
inline constexpr std::size_t volume_label = 0x2B;
inline constexpr std::size_t file_system_type = 0x36;
// From here to the signature there are 0x1FE - 0x3E = 448 bytes for the boot routine and its
// message.
inline constexpr std::size_t code = 0x3E;
inline constexpr std::size_t signature = 0x1FE;

// Tells readers that the serial, label and file system type fields after it are present.
inline constexpr std::uint8_t extended_signature_value = 0x29;
inline constexpr std::uint16_t signature_value = 0xAA55;  // bytes 55 AA
// The name of the program that formatted the volume: ours and its version.
inline constexpr char oem_name_value[] = "VELM" VELM_VERSION;
// sizeof counts the final zero, hence the - 1; "VELM" takes four bytes, so VELM_VERSION must have
// exactly four characters.
static_assert(sizeof oem_name_value - 1 == 8, "the OEM name field holds exactly 8 bytes");
// Padded with spaces to the 11 bytes of the label field, as the type below is to 8.
inline constexpr char no_label[] = "NO NAME    ";
inline constexpr char fat12_type[] = "FAT12   ";

}  // namespace velm::fat::boot
