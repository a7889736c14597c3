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

std::string ascii_name_key(std::string_view name) { return ascii_lower_case(name); }

FolderList::FolderList(Files& files, const std::string& folder, const ListKeyOf& key_of)
    : text_({}, key_of) {
  const std::optional<std::string> existing = find_description_list(files, folder);
  exists_ = existing.has_value();
  path_ = existing ? *existing : join_path(folder, description_list_name);
  if (const std::optional<std::string> list =
          existing ? read_list(files, *existing) : std::nullopt) {
    text_ = ListText(*list, key_of);
  }
}

Result<ListAppend> FolderList::put(Files& files, std::string_view entry) {
  ListAppend append{path_, {}, {}};
  const ListText::Change change = text_.change_for(entry);
  if (change.replaces) {
    if (change.bytes != text_.text()) {
      if (Status written = files.rewrite_file(path_, change.bytes); !written) {
        return fail(written.error());
      }
    }
    append.replaced = text_.text();
    text_.apply(change);
    return append;
  }
  // The list's last byte is the one in memory: the line goes on as it was formed.
  Result<Appended> appended = files.append_file(path_, change.bytes);
  if (!appended) {
    return fail(appended.error());
  }
  append.appended = *appended;
  text_.apply(change);
  exists_ = true;
  return append;
}

Status FolderList::take_back(Files& files, const ListAppend& append) {
  // A replaced line: the list on the disk is the one in memory.
  const Status taken = !append.replaced ? take_back_description(files, append)
                       : text_.text() == *append.replaced
                           ? Status()
                           : files.rewrite_file(path_, *append.replaced);
  if (taken) {
    text_.undo();
    exists_ = !append.appended.created;
  }
  return taken;
}

Status FolderList::take_out(Files& files, std::string_view name) {
  const std::optional<ListText::Change> removal = exists_ ? text_.removal_of(name) : std::nullopt;
  if (!removal) {
    return {};
  }
  if (Status written = files.rewrite_file(path_, removal->bytes); !written) {
    return written;
  }
  text_.apply(*removal);
  return {};
}

Result<ListAppend> append_description(Files& files, const std::string& root,
                                      std::string_view entry) {
  return FolderList(files, root).put(files, entry);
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
