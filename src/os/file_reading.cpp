/*
 * Gathers the pieces that read_pieces hands over into one string, which is dropped when the read
 * fails.
 */
#include "os/file_reading.h"

namespace velm {

Result<std::string> read_file(Files& files, const std::string& path) {
  std::string contents;
  const Status read = files.read_pieces(path, [&](std::string_view piece) {
    contents += piece;
    return true;
  });
  if (!read) {
    return fail(read.error());
  }
  return contents;
}

}  // namespace velm
