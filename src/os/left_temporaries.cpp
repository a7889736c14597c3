#include "os/left_temporaries.h"

namespace velm {

void remove_left_temporaries(Files& files, OpenFiles& open_files, const std::string& directory,
                             bool (*is_temporary)(std::string_view name)) {
  for (const DirectoryEntry& entry : files.list_directory(directory)) {
    if (!is_temporary(entry.name)) {
      continue;
    }
    const std::string path = directory.empty() || directory.back() == '/'
                                 ? directory + entry.name
                                 : directory + "/" + entry.name;
    const Result<FileHandle> left = open_files.open_locked(path, OpenMode::existing);
    if (left && same_file(files.stat_path(path), open_files.stat_file(*left))) {
      (void)files.remove_file(path);
    }
  }
}

}  // namespace velm
