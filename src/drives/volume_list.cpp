/*
 * Adds one line to the description list of an in-memory FAT volume and keeps the undo record the
 * append returns, so that a later call can take that line off again.
 */
#include "drives/volume_list.h"

#include <cerrno>
#include <cstdint>
#include <span>
#include <string>

#include "descriptions/list_file.h"

namespace velm {

Status append_list_line(fat::Volume& volume, std::string_view entry, const fat::LocalTime& time,
                        std::optional<fat::AppendUndo>& last) {
  // Joining the new line to the list depends on how the list ends; when no last byte can be read,
  // description_line gets an empty string.
  const Result<std::uint8_t> last_byte = volume.last_byte(description_list_name);
  const std::string list_end =
      last_byte ? std::string(1, static_cast<char>(*last_byte)) : std::string();
  const std::string line = description_line(entry, list_end);
  Result<fat::AppendUndo> appended = volume.append(
      description_list_name,
      std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()), time);
  if (!appended) {
    return fail(appended.error());
  }
  last = *appended;
  return {};
}

Status take_back_list_line(fat::Volume& volume, std::optional<fat::AppendUndo>& last) {
  if (!last) {
    return fail(ENOENT);
  }
  const Status taken = volume.take_back(description_list_name, *last);
  // Forgotten even when take_back failed, so a second call gets ENOENT and never reuses the undo.
  last.reset();
  return taken;
}

}  // namespace velm
