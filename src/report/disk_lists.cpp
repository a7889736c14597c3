#include "report/disk_lists.h"

#include <utility>

namespace velm {

DiskLists::DiskLists(Files& files, ImageName names, bool null_separated)
    : files_(&files), names_(std::move(names)), separator_(null_separated ? '\0' : '\n') {}

void DiskLists::listed(std::string_view source_path) {
  if (names_) {
    pending_.append(source_path).push_back(separator_);
  }
}

Status DiskLists::write(std::int64_t disk_number) {
  if (!names_ || pending_.empty()) {
    return {};
  }
  const Status written = files_->rewrite_file(name_of(disk_number), pending_);
  pending_.clear();
  return written;
}

std::string DiskLists::name_of(std::int64_t disk_number) const {
  return names_ ? names_->path_for(disk_number) : std::string();
}

}  // namespace velm
