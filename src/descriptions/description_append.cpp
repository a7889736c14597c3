#include "descriptions/description_append.h"

#include <optional>

#include "descriptions/list_file.h"

namespace velm {

Status append_description(Platform& platform, const std::string& root, std::string_view entry) {
  const std::optional<std::string> existing = find_description_list(platform, root);
  std::string path = root;
  if (!path.empty() && path.back() != '/') {
    path += '/';
  }
  path += description_list_name;
  return append_text_line(platform, existing.value_or(path), entry);
}

}  // namespace velm
