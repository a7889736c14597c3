#include "report/disk_lists.h"

#include <cerrno>
#include <utility>

#include "names/paths.h"
#include "os/left_temporaries.h"
#include "os/temporary_file.h"

namespace velm {

DiskLists::DiskLists(Files& files, OpenFiles& open_files, ImageName names, bool null_separated)
    : files_(&files),
      open_files_(&open_files),
      names_(std::move(names)),
      separator_(null_separated ? '\0' : '\n') {}

void DiskLists::listed(std::string_view source_path) {
  if (names_) {
    pending_.append(source_path).push_back(separator_);
  }
}

Status DiskLists::write(std::int64_t disk_number) {
  if (!names_ || pending_.empty()) {
    return {};
  }
  const std::string name = name_of(disk_number);
  const std::string directory(directory_of(name));
  const std::string list = std::move(pending_);
  pending_.clear();
  if (swept_.insert(directory).second) {
    remove_left_temporaries(*files_, *open_files_, directory, is_temporary_name);
  }
  const FileStatus folder = files_->stat_path(directory.empty() ? "." : directory);
  const Place place{folder.device, folder.inode, file_name_of(name)};
  if (folder.kind == FileKind::directory && written_.count(place) != 0) {
    return fail(EEXIST);  // an earlier disk's list would be replaced
  }
  const Status written = files_->rewrite_file(name, list);
  if (written && folder.kind == FileKind::directory) {
    written_.insert(place);
  }
  return written;
}

std::string DiskLists::name_of(std::int64_t disk_number) const {
  return names_ ? names_->path_for(disk_number) : std::string();
}

}  // namespace velm
