#include "sources/source_files.h"

#include "descriptions/list_file.h"
#include "names/paths.h"

namespace velm {

std::optional<FileStatus> find_file(Files& files, const std::string& path) {
  // The name the file would get on the disk.
  if (is_never_distributed(file_name_of(path))) {
    return std::nullopt;
  }
  const FileStatus status = files.stat_path(path);
  if (status.kind != FileKind::regular) {
    return std::nullopt;
  }
  return status;
}

}  // namespace velm
