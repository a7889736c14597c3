/*
 * Puts one entry line into a disk's description list and can undo it. append_description reads the
 * list whole, then either rewrites it with the entry in place of the line of the same name or
 * appends the entry. What it did goes into a ListAppend, from which take_back_description chooses
 * between rewriting, removing and truncating.
 */
#include "descriptions/description_append.h"

#include "descriptions/list_file.h"
#include "names/letter_case.h"
#include "names/paths.h"

namespace velm {

namespace {

// The whole list; nothing when it cannot be read.
std::optional<std::string> read_list(Files& files, const std::string& path) {
  std::string list;
  const Status read = files.read_pieces(path, [&](std::string_view piece) {
    list.append(piece);
    return true;
  });
  if (!read) {
    return std::nullopt;
  }
  return list;
}

}  // namespace

bool same_ascii_name(std::string_view a, std::string_view b) { return equals_ignoring_case(a, b); }

Result<ListAppend> append_description(Files& files, const std::string& root, std::string_view entry,
                                      const SameName& same_name) {
  const std::optional<std::string> existing = find_description_list(files, root);
  ListAppend append{existing ? *existing : join_path(root, description_list_name), {}, {}};
  // A list that cannot be read holds no line that can be found: the entry follows it.
  if (const std::optional<std::string> list =
          existing ? read_list(files, *existing) : std::nullopt) {
    if (const std::optional<std::string> replaced = with_line_replaced(*list, entry, same_name)) {
      // The same line put again changes nothing and needs no write, yet replaced is still set
      // below, so taking it back never cuts the file.
      if (*replaced != *list) {
        if (Status written = files.rewrite_file(append.path, *replaced); !written) {
          return fail(written.error());
        }
      }
      append.replaced = *list;
      return append;
    }
  }
  Result<Appended> appended = append_text_line(files, append.path, entry);
  if (!appended) {
    return fail(appended.error());
  }
  append.appended = *appended;
  return append;
}

Status take_back_description(Files& files, const ListAppend& append) {
  if (append.replaced) {
    const std::optional<std::string> now = read_list(files, append.path);
    // A list that already has its old text is not written. One that cannot be read compares
    // unequal and is rewritten.
    return now == append.replaced ? Status() : files.rewrite_file(append.path, *append.replaced);
  }
  if (append.appended.created) {
    return files.remove_file(append.path);
  }
  return files.truncate_path(append.path, append.appended.previous_length);
}

}  // namespace velm
