#include "descriptions/description_append.h"

#include <optional>
#include <string>

#include "platform/drives.h"
#include "platform/text_files.h"

namespace velm {

void append_description(Platform& platform, char drive_letter, std::string_view entry) {
  const TargetPath target = resolve_target(
      platform, std::string(1, drive_letter) + ":\\" + std::string(description_list_name));
  if (target.error != 0) {
    return;
  }
  // The disk may already carry its list under another letter case.
  const std::string root = target.path.substr(0, target.path.rfind('/') + 1);
  const std::optional<std::string> existing = find_description_list(platform, root);
  append_text_line(platform, existing.value_or(target.path), entry);
}

}  // namespace velm
