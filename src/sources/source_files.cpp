#include "sources/source_files.h"

#include <cerrno>

#include "descriptions/list_file.h"
#include "names/paths.h"

namespace velm {

namespace {

// Fewer paths are measured sooner than a thread starts.
constexpr std::size_t shared_from = 1024;

void find_in_turn(Files& files, std::span<const std::string> paths,
                  std::span<std::optional<FileStatus>> found) {
  for (std::size_t first = 0; first < paths.size();) {
    const std::string_view directory = directory_of(paths[first]);
    std::size_t end = first + 1;
    while (end < paths.size() && directory_of(paths[end]) == directory) {
      ++end;
    }
    // A directory that cannot be opened may still be searched: its paths are looked at whole.
    Result<DirectoryHandle> dir = fail(ENOENT);
    if (end - first > 1) {
      dir = files.open_directory(directory.empty() ? "." : std::string(directory));
    }
    for (std::size_t at = first; at < end; ++at) {
      const std::string_view name = std::string_view(paths[at]).substr(directory.size());
      if (!dir || name.empty()) {
        found[at] = find_file(files, paths[at]);
        continue;
      }
      found[at] = std::nullopt;
      if (is_never_distributed(name)) {
        continue;
      }
      if (const Result<EntryStatus> entry = files.stat_entry(*dir, name);
          entry && entry->status.kind == FileKind::regular) {
        found[at] = entry->status;
      }
    }
    first = end;
  }
}

}  // namespace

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

void find_files(Files& files, Threads* threads, std::span<const std::string> paths,
                std::vector<std::optional<FileStatus>>& found) {
  found.assign(paths.size(), std::nullopt);
  const std::span<std::optional<FileStatus>> all(found);
  if (threads == nullptr || paths.size() < shared_from) {
    find_in_turn(files, paths, all);
    return;
  }
  const std::size_t half = paths.size() / 2;
  threads->run_beside([&] { find_in_turn(files, paths.subspan(half), all.subspan(half)); },
                      [&] { find_in_turn(files, paths.first(half), all.first(half)); });
}

}  // namespace velm
