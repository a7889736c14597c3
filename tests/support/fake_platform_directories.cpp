// The open directories of the in-memory machine: listings and entries
// examined relative to them.
#include <algorithm>
#include <cerrno>

#include "support/fake_platform.h"

namespace velm {

namespace {

// What Linux refuses as the name of an entry of a directory.
int name_error(std::string_view name) {
  // The view is given its length of 2 so that the NUL byte counts as a forbidden character; built
  // from the literal alone it would end after the slash, and a name with a NUL inside would pass.
  const bool valid = !name.empty() && name != "." && name != ".." &&
                     name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
  return valid ? 0 : EINVAL;
}

// The root already ends in a slash: "/" and "a" give "/a", while "/d" and "a" give "/d/a".
std::string join(const std::string& dir, std::string_view name) {
  return (dir == "/" ? dir : dir + "/") + std::string(name);
}

}  // namespace

// Null for a closed handle and for an id that close_directory has erased. The pointer leads into
// the map, so it is good only until that entry goes.
const std::string* FakePlatform::directory_path(const DirectoryHandle& dir) const {
  const auto it = open_directory_paths.find(dir.id());
  return dir.is_open() && it != open_directory_paths.end() ? &it->second : nullptr;
}

// A bad handle is reported before a bad name, and both before a directory that may not be
// searched. Whether the entry exists is left to the caller.
Result<std::string> FakePlatform::entry_path(const DirectoryHandle& dir,
                                             std::string_view name) const {
  const std::string* path = directory_path(dir);
  if (path == nullptr) {
    return fail(EBADF);
  }
  if (const int error = name_error(name); error != 0) {
    return fail(error);
  }
  if (unsearchable_directories.count(*path) != 0) {
    return fail(EACCES);
  }
  return join(*path, name);
}

Result<DirectoryHandle> FakePlatform::open_resolved(const std::string& abs) {
  const FileStatus status = status_at(abs);
  if (status.kind == FileKind::absent) {
    return fail(ENOENT);
  }
  if (status.kind != FileKind::directory) {
    return fail(ENOTDIR);
  }
  if (unreadable_directories.count(abs) != 0) {
    return fail(EACCES);
  }
  if (vanishing_directories.count(abs) != 0) {
    return fail(ENOENT);
  }
  ++directory_opens[abs];
  most_open_directories = std::max(most_open_directories, ++open_directories);
  const int id = ++last_handle_id;
  open_directory_paths[id] = abs;
  return DirectoryHandle(*this, id);
}

Result<DirectoryHandle> FakePlatform::open_directory(const std::string& path) {
  const std::optional<std::string> abs = resolve(absolute(path));
  if (!abs) {
    return fail(ELOOP);
  }
  return open_resolved(*abs);
}

Result<DirectoryHandle> FakePlatform::open_subdirectory(const DirectoryHandle& parent,
                                                        std::string_view name) {
  const Result<std::string> path = entry_path(parent, name);
  if (!path) {
    return fail(path.error());
  }
  // Even a link to a directory is refused here, whereas open_directory resolves its path first.
  if (links.count(*path) != 0) {
    return fail(ENOTDIR);  // as O_NOFOLLOW with O_DIRECTORY says
  }
  return open_resolved(*path);
}

FileStatus FakePlatform::stat_directory(const DirectoryHandle& dir) {
  const std::string* path = directory_path(dir);
  return path == nullptr ? FileStatus() : status_at(*path);
}

Status FakePlatform::list_entries(const DirectoryHandle& dir, const EntryReader& read) {
  const std::string* path = directory_path(dir);
  if (path == nullptr) {
    return fail(EBADF);
  }
  // If the reader closes this directory, its map entry goes and the path pointer dangles; the copy
  // stays good.
  const std::string abs = *path;  // the reader may change the machine
  const std::set<std::string> names = names_in(abs);
  // Reverse order, so that nothing relies on a listing being sorted.
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    const std::string entry = join(abs, *name);
    EntryKind kind = EntryKind::other;
    // This test comes first, so an entry can be a file or a link and still be listed without its
    // kind.
    if (unknown_kinds.count(entry) != 0) {
      kind = EntryKind::unknown;
    } else if (links.count(entry) != 0) {
      kind = EntryKind::symbolic_link;
    } else if (files.count(entry) != 0) {
      kind = EntryKind::regular;
    } else if (status_at(entry).kind == FileKind::directory) {
      kind = EntryKind::directory;
    }
    read(*name, kind);
  }
  // The error comes after the entries, so a caller has already been handed names when the listing
  // fails.
  const auto failing = failing_listings.find(abs);
  return failing == failing_listings.end() ? Status() : fail(failing->second);
}

Result<EntryStatus> FakePlatform::stat_entry(const DirectoryHandle& dir, std::string_view name) {
  const Result<std::string> found = entry_path(dir, name);
  if (!found) {
    return fail(found.error());
  }
  const std::string& entry = *found;
  // Counts lookups that end in ENOENT too, but not those entry_path refuses.
  ++entry_stats[entry];
  EntryStatus status;
  // A link succeeds whatever stat_path finds, so an absent status comes back inside the result
  // instead of as ENOENT.
  if (links.count(entry) != 0) {
    status.link = true;
    status.status = stat_path(entry);
    return status;
  }
  status.status = status_at(entry);
  if (status.status.kind == FileKind::absent) {
    return fail(ENOENT);
  }
  return status;
}

Status FakePlatform::read_entry_pieces(const DirectoryHandle& dir, std::string_view name,
                                       const PieceReader& read) {
  const Result<std::string> path = entry_path(dir, name);
  if (!path) {
    return fail(path.error());
  }
  return read_pieces(*path, read);
}

void FakePlatform::close_directory(int id) {
  // Closing the same id twice lowers the count just once.
  if (open_directory_paths.erase(id) != 0) {
    --open_directories;
  }
}

}  // namespace velm
