#include "fill/copy_check.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace velm {

CopyCheck check_copy(OpenFiles& files, Disk& disk, Place& place, const SourceFile& source) {
  Result<FileHandle> opened = files.open_locked(source.path, OpenMode::read_source);
  if (!opened || !still_as_measured(files.stat_file(*opened), source.measured())) {
    return {.kind = CopyCheck::source_changed, .error = opened ? 0 : opened.error()};
  }
  std::vector<char> from_source;
  std::uint64_t at = 0;  // within the copy
  bool differs = false;
  int source_error = 0;
  const Status read = disk.read_back(place, [&](std::string_view piece) {
    if (at + piece.size() > source.copied_bytes()) {
      differs = true;
      return false;
    }
    from_source.resize(piece.size());
    std::size_t got = 0;
    while (got < piece.size()) {
      const Result<std::size_t> count =
          files.read_at(*opened, source.offset + at + got,
                        std::span<char>(from_source.data() + got, piece.size() - got));
      if (!count || *count == 0) {
        source_error = count ? EIO : count.error();
        return false;
      }
      got += *count;
    }
    if (std::memcmp(from_source.data(), piece.data(), piece.size()) != 0) {
      differs = true;
      return false;
    }
    at += piece.size();
    return true;
  });
  // A source that changed meanwhile says nothing of the disk.
  if (source_error != 0 || !still_as_measured(files.stat_file(*opened), source.measured())) {
    return {.kind = CopyCheck::source_changed, .error = source_error};
  }
  if (!read) {
    return {.kind = CopyCheck::unreadable, .error = read.error()};
  }
  if (differs || at != source.copied_bytes()) {
    return {.kind = CopyCheck::differs};
  }
  return {};
}

}  // namespace velm
