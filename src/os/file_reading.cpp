#include "os/file_reading.h"

#include <cerrno>

namespace velm {

Result<std::string> read_file(Platform& platform, const std::string& path, std::uint64_t most) {
  std::string contents;
  bool too_big = false;
  const Status read = platform.read_pieces(path, [&](std::string_view piece) {
    if (piece.size() > most - contents.size()) {
      too_big = true;
      return false;
    }
    contents += piece;
    return true;
  });
  if (!read) {
    return fail(read.error());
  }
  if (too_big) {
    return fail(EFBIG);
  }
  return contents;
}

}  // namespace velm
