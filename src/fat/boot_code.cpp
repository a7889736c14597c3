#include "fat/boot_code.h"

#include <array>
#include <cstddef>

#include "fat/boot_sector.h"

namespace velm::fat {
namespace {

// The BIOS loads the boot sector here; CS may be 0 or 0x07C0, so the code
// sets DS to 0 and uses absolute addresses only for data.
constexpr std::uint16_t load_address = 0x7C00;
constexpr std::size_t code_bytes = 38;  // the instructions, before the message
constexpr std::uint16_t message_address = load_address + boot::code + code_bytes;
constexpr std::uint8_t message_low = message_address & 0xFF;
constexpr std::uint8_t message_high = message_address >> 8;

// Hand-assembled 8086 code; offsets are from boot::code.
constexpr std::uint8_t instructions[] = {
    0xFA,                             // 00 cli
    0x31, 0xC0,                       // 01 xor ax, ax
    0x8E, 0xD8,                       // 03 mov ds, ax
    0x8E, 0xD0,                       // 05 mov ss, ax
    0xBC, 0x00,        0x7C,          // 07 mov sp, 7C00h
    0xFB,                             // 0A sti
    0xFC,                             // 0B cld
    0xBE, message_low, message_high,  // 0C mov si, message
    0xAC,                             // 0F next: lodsb
    0x84, 0xC0,                       // 10 test al, al
    0x74, 0x09,                       // 12 jz key (1D)
    0xB4, 0x0E,                       // 14 mov ah, 0Eh        teletype output
    0xBB, 0x07,        0x00,          // 16 mov bx, 0007h      page 0, light grey
    0xCD, 0x10,                       // 19 int 10h
    0xEB, 0xF2,                       // 1B jmp next (0F)
    0x30, 0xE4,                       // 1D key: xor ah, ah    wait for a key
    0xCD, 0x16,                       // 1F int 16h
    0xCD, 0x19,                       // 21 int 19h            load the boot sector again
    0xF4,                             // 23 stop: hlt          should int 19h come back
    0xEB, 0xFD,                       // 24 jmp stop (23)
};
static_assert(sizeof(instructions) == code_bytes);

constexpr char message[] =
    "\r\nThis is not a system disk.\r\n"
    "Take it out and press a key to restart.\r\n";

constexpr std::size_t routine_bytes = code_bytes + sizeof(message);  // with the final zero
static_assert(boot::code + routine_bytes <= boot::signature);

constexpr std::array<std::uint8_t, routine_bytes> assemble() {
  std::array<std::uint8_t, routine_bytes> routine{};
  std::size_t at = 0;
  for (const std::uint8_t byte : instructions) {
    routine[at++] = byte;
  }
  for (const char c : message) {
    routine[at++] = static_cast<std::uint8_t>(c);
  }
  return routine;
}

constexpr std::array<std::uint8_t, routine_bytes> routine = assemble();

}  // namespace

std::span<const std::uint8_t> boot_code() { return routine; }

}  // namespace velm::fat
