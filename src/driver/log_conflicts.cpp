#include "driver/log_conflicts.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>

#include "descriptions/list_file.h"
#include "drives/image_name.h"
#include "names/full_name.h"
#include "names/letter_case.h"
#include "names/paths.h"

namespace velm {

namespace {

// Deeper than any path a file system gives.
constexpr int max_depth = 4096;
// As many symbolic links in a row as Linux follows before it gives up (ELOOP).
constexpr int most_links = 40;

// The name and, while it is a symbolic link, each name it leads to in turn: a file opened or
// made under the name is that last one.
std::vector<std::string> names_through_links(Files& files, const std::string& path) {
  std::vector<std::string> names = {path};
  for (int followed = 0; followed < most_links; ++followed) {
    const Result<std::string> target = files.read_link(names.back());
    if (!target || target->empty()) {
      break;
    }
    names.push_back(target->front() == '/' ? *target
                                           : join_path(directory_of(names.back()), *target));
  }
  return names;
}

FileStatus directory_status(Files& files, std::string_view directory) {
  return files.stat_path(directory.empty() ? std::string(".") : std::string(directory));
}

bool names_description_list(std::string_view path) {
  return equals_ignoring_case(file_name_of(path), description_list_name);
}

// The log's name is DESCRIPT.ION, in any letter case, in one of the
// directories, or in one of the trees or below.
bool takes_a_list_name(Files& files, const std::string& log_name,
                       const std::vector<std::string>& directories,
                       const std::vector<std::string>& trees = {}) {
  if (!names_description_list(log_name)) {
    return false;
  }
  const FileStatus log_directory = directory_status(files, directory_of(log_name));
  if (std::any_of(directories.begin(), directories.end(), [&](const std::string& directory) {
        return same_file(log_directory, directory_status(files, directory));
      })) {
    return true;
  }
  if (trees.empty() || log_directory.kind != FileKind::directory) {
    return false;
  }
  std::vector<FileStatus> roots;
  for (const std::string& tree : trees) {
    roots.push_back(directory_status(files, tree));
  }
  // Up from the log's directory, through its parents as the file system finds them.
  std::string at = std::string(directory_of(log_name));
  FileStatus current = log_directory;
  for (int depth = 0; depth < max_depth && current.kind == FileKind::directory; ++depth) {
    if (std::any_of(roots.begin(), roots.end(),
                    [&](const FileStatus& root) { return same_file(current, root); })) {
      return true;
    }
    at = join_path(at.empty() ? std::string(".") : at, "..");
    const FileStatus parent = files.stat_path(at);
    if (same_file(parent, current)) {
      break;  // the root of the file system
    }
    current = parent;
  }
  return false;
}

// A name the images of the mapping can have, compared by text, and by the
// directory itself when the number field is in the file's name.
bool is_image_name(Files& files, const std::string& working_directory, const std::string& log_name,
                   const std::string& mapping) {
  const Result<std::string> full_log = full_name(working_directory, log_name);
  const Result<std::string> full_mapping = full_name(working_directory, mapping);
  if (full_log && full_mapping) {
    if (const Result<ImageName> images = ImageName::parse(*full_mapping);
        images && images->gives(*full_log)) {
      return true;
    }
  }
  const std::string_view mapping_directory = directory_of(mapping);
  const Result<ImageName> directory = ImageName::parse(mapping_directory);
  const Result<ImageName> names =
      ImageName::parse(std::string_view(mapping).substr(mapping_directory.size()));
  if (!directory || directory->is_series() || !names || !names->gives(file_name_of(log_name))) {
    return false;
  }
  return same_file(directory_status(files, directory_of(log_name)),
                   directory_status(files, directory->path_for(1)));
}

// The existing file at the log's name is an image of the mapping by another
// name (a link): the one image, the device, or an image of the series in its
// directory.
bool is_existing_image(Files& files, const FileStatus& log, const std::string& mapping) {
  if (log.kind == FileKind::absent) {
    return false;
  }
  const FileStatus drive = files.stat_path(mapping);
  if (same_file(log, drive) ||
      (log.kind == FileKind::block_device && drive.kind == FileKind::block_device &&
       log.device_number == drive.device_number)) {
    return true;
  }
  const std::string_view mapping_directory = directory_of(mapping);
  const Result<ImageName> directory = ImageName::parse(mapping_directory);
  const Result<ImageName> names =
      ImageName::parse(std::string_view(mapping).substr(mapping_directory.size()));
  if (!directory || directory->is_series() || !names || !names->is_series()) {
    return false;
  }
  const std::string images_directory = directory->path_for(1);
  for (const DirectoryEntry& entry : files.list_directory(images_directory)) {
    if (names->gives(entry.name) &&
        same_file(log, files.stat_path(join_path(images_directory, entry.name)))) {
      return true;
    }
  }
  return false;
}

// A list pattern cut at the component that holds its number field: the
// directory before it, that component's names, and what follows it (%% read
// as a percent sign in both).
struct PatternParts {
  std::string directory;
  ImageName component;
  std::string rest;
};

std::optional<PatternParts> parts_of(std::string_view pattern) {
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(pattern.find('/', start), pattern.size());
    Result<ImageName> component = ImageName::parse(pattern.substr(start, end - start));
    if (!component) {
      return std::nullopt;
    }
    if (component->is_series()) {
      const Result<ImageName> directory = ImageName::parse(pattern.substr(0, start));
      const Result<ImageName> rest = ImageName::parse(pattern.substr(end));
      if (!directory || !rest) {
        return std::nullopt;
      }
      return PatternParts{directory->path_for(1), std::move(*component), rest->path_for(1)};
    }
    if (end == pattern.size()) {
      return std::nullopt;
    }
    start = end + 1;
  }
}

// The names the pattern gives whose component with the number field names
// something now (what follows it may not exist), sorted.
std::vector<std::string> reachable_names(Files& files, std::string_view pattern) {
  std::vector<std::string> names;
  const std::optional<PatternParts> parts = parts_of(pattern);
  if (!parts) {
    return names;
  }
  for (const DirectoryEntry& entry : files.list_directory(parts->directory)) {
    if (parts->component.gives(entry.name)) {
      names.push_back(join_path(parts->directory, entry.name) + parts->rest);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The list's name of the disk whose full name full_shared is: as the pattern
// spells it; the pattern itself for a number too large to be a disk's.
std::string list_name_of(const std::string& pattern, const ImageName& full_pattern,
                         const std::string& full_shared) {
  const std::optional<std::int64_t> number = full_pattern.number_of(full_shared);
  const Result<ImageName> names = ImageName::parse(pattern);
  return number && names ? names->path_for(*number) : pattern;
}

// A name that the list pattern and the mapping (one name, or a series) both
// give: by their full names, and by the directory itself where both number
// fields are in the file's name; "" when there is none.
std::string shared_with_images(Files& files, const std::string& working_directory,
                               const std::string& pattern, const std::string& mapping) {
  const Result<std::string> full_pattern = full_name(working_directory, pattern);
  const Result<std::string> full_mapping = full_name(working_directory, mapping);
  if (full_pattern && full_mapping) {
    const Result<ImageName> lists = ImageName::parse(*full_pattern);
    const Result<ImageName> images = ImageName::parse(*full_mapping);
    if (lists && images) {
      if (const std::optional<std::string> shared = lists->shared_name(*images)) {
        return list_name_of(pattern, *lists, *shared);
      }
    }
  }
  const std::optional<PatternParts> parts = parts_of(pattern);
  const std::string_view mapping_directory = directory_of(mapping);
  const Result<ImageName> directory = ImageName::parse(mapping_directory);
  const Result<ImageName> names =
      ImageName::parse(std::string_view(mapping).substr(mapping_directory.size()));
  if (!parts || !parts->rest.empty() || !directory || directory->is_series() || !names ||
      !same_file(directory_status(files, parts->directory),
                 directory_status(files, directory->path_for(1)))) {
    return {};
  }
  const std::optional<std::string> shared = parts->component.shared_name(*names);
  return shared ? join_path(parts->directory, *shared) : std::string();
}

// The first name the pattern gives (of those that can be reached now) that is the file an
// earlier disk's name is: the same name in the same directory, reached by another path.
ListConflict shared_between_disks(Files& files, std::string_view pattern) {
  const std::optional<PatternParts> parts = parts_of(pattern);
  if (!parts) {
    return {};
  }
  std::vector<std::pair<std::int64_t, std::string>> names;
  for (const DirectoryEntry& entry : files.list_directory(parts->directory)) {
    if (const std::optional<std::int64_t> number = parts->component.number_of(entry.name)) {
      names.emplace_back(*number, join_path(parts->directory, entry.name) + parts->rest);
    }
  }
  std::sort(names.begin(), names.end());
  // Directory (device, inode) and the name in it -> the first disk whose list goes there.
  std::map<std::tuple<std::uint64_t, std::uint64_t, std::string>, std::int64_t> places;
  for (const auto& [number, name] : names) {
    const FileStatus folder = directory_status(files, directory_of(name));
    if (folder.kind != FileKind::directory) {
      continue;
    }
    const auto [place, first] =
        places.try_emplace({folder.device, folder.inode, file_name_of(name)}, number);
    if (!first) {
      return {LogConflict::list_of_run, name, place->second};
    }
  }
  return {};
}

// The log's name when the list pattern gives it, by text or in the same
// directory, or when a file the pattern gives is the log; "" otherwise.
std::string shared_with_log(Files& files, const std::string& working_directory,
                            const std::string& pattern, const std::vector<std::string>& reachable,
                            const std::string& log_name) {
  const Result<std::string> full_pattern = full_name(working_directory, pattern);
  const Result<std::string> full_log = full_name(working_directory, log_name);
  if (full_pattern && full_log) {
    if (const Result<ImageName> lists = ImageName::parse(*full_pattern);
        lists && lists->gives(*full_log)) {
      return log_name;
    }
  }
  if (const std::optional<PatternParts> parts = parts_of(pattern);
      parts && parts->rest.empty() && parts->component.gives(file_name_of(log_name)) &&
      same_file(directory_status(files, parts->directory),
                directory_status(files, directory_of(log_name)))) {
    return log_name;
  }
  const FileStatus log = files.stat_path(log_name);
  for (const std::string& name : reachable) {
    if (same_file(files.stat_path(name), log)) {
      return name;
    }
  }
  return {};
}

}  // namespace

LogConflict log_conflict_before(Files& files, const std::string& log_name,
                                const RunInputs& inputs) {
  const FileStatus log = files.stat_path(log_name);
  for (const FileStatus& list : inputs.file_lists) {
    if (same_file(log, list)) {
      return LogConflict::read_by_run;
    }
  }
  // A link at the log's name (or a chain of them) that leads nowhere yet has the log made where
  // it leads: every name on the way must be free.
  const std::vector<std::string> names = names_through_links(files, log_name);
  if (inputs.image_mapping && (std::any_of(names.begin(), names.end(),
                                           [&](const std::string& name) {
                                             return is_image_name(files, inputs.working_directory,
                                                                  name, *inputs.image_mapping);
                                           }) ||
                               is_existing_image(files, log, *inputs.image_mapping))) {
    return LogConflict::image_of_run;
  }
  if (std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        return takes_a_list_name(files, name, inputs.source_directories, inputs.source_trees);
      })) {
    return LogConflict::read_by_run;
  }
  return LogConflict::none;
}

LogConflict log_conflict_after(Files& files, const std::string& log_name, const FileStatus& log,
                               const Sources& sources) {
  if (log.kind != FileKind::absent) {
    const FileTable& table = sources.table;
    const FileIdentity identity{log.device, log.inode};
    for (std::size_t row = 0; row < table.rows(); ++row) {
      if (table.is_waiting(row) && table.identities[row] == identity) {
        return LogConflict::read_by_run;
      }
    }
  }
  for (const FileStatus& list : sources.lists_read) {
    if (same_file(log, list)) {
      return LogConflict::read_by_run;
    }
  }
  if (takes_a_list_name(files, log_name, sources.source_directories)) {
    return LogConflict::read_by_run;
  }
  return LogConflict::none;
}

ListConflict list_conflict_before(Files& files, const std::string& pattern, const RunInputs& inputs,
                                  const std::optional<std::string>& log_name) {
  const std::vector<std::string> reachable = reachable_names(files, pattern);
  for (const std::string& name : reachable) {
    const FileStatus list = files.stat_path(name);
    for (const FileStatus& file_list : inputs.file_lists) {
      if (same_file(list, file_list)) {
        return {LogConflict::read_by_run, name};
      }
    }
  }
  if (inputs.image_mapping) {
    std::string shared =
        shared_with_images(files, inputs.working_directory, pattern, *inputs.image_mapping);
    for (auto name = reachable.begin(); shared.empty() && name != reachable.end(); ++name) {
      if (is_existing_image(files, files.stat_path(*name), *inputs.image_mapping)) {
        shared = *name;
      }
    }
    if (!shared.empty()) {
      return {LogConflict::image_of_run, shared};
    }
  }
  for (const std::string& name : reachable) {
    if (takes_a_list_name(files, name, inputs.source_directories, inputs.source_trees)) {
      return {LogConflict::read_by_run, name};
    }
  }
  if (log_name) {
    if (std::string shared =
            shared_with_log(files, inputs.working_directory, pattern, reachable, *log_name);
        !shared.empty()) {
      return {LogConflict::log_of_run, std::move(shared)};
    }
  }
  return shared_between_disks(files, pattern);
}

ListConflict list_conflict_after(Files& files, const std::string& pattern, const Sources& sources) {
  const std::vector<std::string> reachable = reachable_names(files, pattern);
  for (const std::string& name : reachable) {
    const FileStatus list = files.stat_path(name);
    if (log_conflict_after(files, name, list, sources) != LogConflict::none) {
      return {LogConflict::read_by_run, name};
    }
  }
  return {};
}

}  // namespace velm
