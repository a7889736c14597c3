#include "descriptions/description_append.h"

#include <optional>

#include "descriptions/list_file.h"
#include "names/paths.h"

namespace velm {

Result<ListAppend> append_description(Files& files, const std::string& root,
                                      std::string_view entry) {
  const std::optional<std::string> existing = find_description_list(files, root);
  ListAppend append{existing ? *existing : join_path(root, description_list_name), {}};
  Result<Appended> appended = append_text_line(files, append.path, entry);
  if (!appended) {
    return fail(appended.error());
  }
  append.appended = *appended;
  return append;
}

Status take_back_description(Files& files, const ListAppend& append) {
  if (append.appended.created) {
    return files.remove_file(append.path);
  }
  return files.truncate_path(append.path, append.appended.previous_length);
}

}  // namespace velm
