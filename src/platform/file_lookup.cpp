#include "platform/file_lookup.h"

#include "platform/paths.h"
#include "platform/text_case.h"

namespace velm {

bool is_hidden_name(std::string_view name) {
  return (!name.empty() && name.front() == '.') || equals_ignoring_case(name, "DESCRIPT.ION");
}

FileLookup find_file(Platform& platform, const std::string& path) {
  // The name the file would get on the disk: a Linux name such as
  // "notes\DESCRIPT.ION" would land on the disk's own list.
  if (is_hidden_name(file_name_of(path))) {
    return {};
  }
  const FileStatus status = platform.stat_path(path);
  if (status.kind != FileKind::regular) {
    return {};
  }
  return {true, status.size};
}

}  // namespace velm
