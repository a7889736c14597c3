/*
 * Turns text into a stored label by filling all 11 bytes with spaces and overwriting from the
 * front, so "my disk" becomes "MY DISK" and four spaces.
 */
#include "fat/label.h"

#include <cerrno>

namespace velm::fat {

Result<VolumeLabel> volume_label(std::string_view text) {
  if (text.empty() || text.size() > short_name_length || text.front() == ' ') {
    return fail(EINVAL);
  }
  VolumeLabel label;
  label.fill(' ');
  for (std::size_t i = 0; i < text.size() && i < label.size(); ++i) {
    if (text[i] != ' ' && !short_name_character(text[i])) {
      return fail(EINVAL);
    }
    label[i] = static_cast<std::uint8_t>(to_upper(text[i]));
  }
  return label;
}

}  // namespace velm::fat
