#include "fat/boot_code.h"

#include <gtest/gtest.h>

#include <string>

#include "fat/blank_image.h"
#include "fat/boot_sector.h"
#include "fat/bytes.h"
#include "fat/geometry.h"

namespace velm::fat {
namespace {

constexpr std::uint8_t jump_short = 0xEB;
constexpr std::uint8_t move_to_si = 0xBE;
constexpr std::uint16_t load_address = 0x7C00;

// The jump over the boot sector fields lands on the routine, and the message
// the routine prints lies in the sector, ends in a zero and says why the
// disk does not start.
TEST(FatBootCode, JumpAndMessageLieWhereTheCodeExpects) {
  const std::vector<std::uint8_t> image = blank_image(*floppy_format(720), 1);
  const std::span<const std::uint8_t> sector(image.data(), sector_bytes);
  ASSERT_EQ(sector[boot::jump], jump_short);
  EXPECT_EQ(boot::jump + 2 + sector[boot::jump + 1], boot::code);

  std::size_t at = boot::code;
  while (at < boot::signature && sector[at] != move_to_si) {
    ++at;
  }
  ASSERT_LT(at + 2, boot::signature);
  const std::size_t message = get16(sector, at + 1) - load_address;
  ASSERT_GT(message, at);
  ASSERT_LT(message, boot::signature);
  const std::string text(reinterpret_cast<const char*>(&sector[message]));
  EXPECT_LT(message + text.size(), boot::signature);
  EXPECT_NE(text.find("not a system disk"), std::string::npos) << text;
  EXPECT_EQ(get16(sector, boot::signature), boot::signature_value);
}

}  // namespace
}  // namespace velm::fat
