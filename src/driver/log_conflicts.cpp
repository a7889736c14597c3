#include "driver/log_conflicts.h"

#include <algorithm>

#include "descriptions/list_file.h"
#include "drives/image_name.h"
#include "names/full_name.h"
#include "names/letter_case.h"
#include "names/paths.h"

namespace velm {

namespace {

FileStatus directory_status(Files& files, std::string_view directory) {
  return files.stat_path(directory.empty() ? std::string(".") : std::string(directory));
}

bool names_description_list(std::string_view path) {
  return equals_ignoring_case(file_name_of(path), description_list_name);
}

// The log's name is DESCRIPT.ION, in any letter case, in one of the directories.
bool takes_a_list_name(Files& files, const std::string& log_name,
                       const std::vector<std::string>& directories) {
  if (!names_description_list(log_name)) {
    return false;
  }
  const FileStatus log_directory = directory_status(files, directory_of(log_name));
  return std::any_of(directories.begin(), directories.end(), [&](const std::string& directory) {
    return same_file(log_directory, directory_status(files, directory));
  });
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

}  // namespace

LogConflict log_conflict_before(Files& files, const std::string& log_name,
                                const RunInputs& inputs) {
  const FileStatus log = files.stat_path(log_name);
  for (const FileStatus& list : inputs.file_lists) {
    if (same_file(log, list)) {
      return LogConflict::read_by_run;
    }
  }
  if (inputs.image_mapping &&
      (is_image_name(files, inputs.working_directory, log_name, *inputs.image_mapping) ||
       is_existing_image(files, log, *inputs.image_mapping))) {
    return LogConflict::image_of_run;
  }
  if (takes_a_list_name(files, log_name, inputs.source_directories)) {
    return LogConflict::read_by_run;
  }
  return LogConflict::none;
}

LogConflict log_conflict_after(Files& files, const std::string& log_name, const FileStatus& log,
                               const Analysis& analysis) {
  if (log.kind != FileKind::absent && analysis.table) {
    const FileTable& table = *analysis.table;
    const FileIdentity identity{log.device, log.inode};
    for (std::size_t row = 0; row < table.rows(); ++row) {
      if (table.is_waiting(row) && table.identities[row] == identity) {
        return LogConflict::read_by_run;
      }
    }
  }
  for (const FileStatus& list : analysis.lists_read) {
    if (same_file(log, list)) {
      return LogConflict::read_by_run;
    }
  }
  if (takes_a_list_name(files, log_name, analysis.source_directories)) {
    return LogConflict::read_by_run;
  }
  return LogConflict::none;
}

}  // namespace velm
