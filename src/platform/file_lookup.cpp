#include "platform/file_lookup.h"

#include "platform/text_case.h"

namespace velm {

bool is_hidden_name(std::string_view name) {
  return (!name.empty() && name.front() == '.') || equals_ignoring_case(name, "DESCRIPT.ION");
}

FileLookup find_file(Platform& platform, const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string_view name =
      slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
  if (is_hidden_name(name)) {
    return {};
  }
  const FileStatus status = platform.stat_path(path);
  if (status.kind != FileKind::regular) {
    return {};
  }
  return {true, status.size};
}

}  // namespace velm
