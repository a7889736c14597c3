#include "report/copy_log.h"

#include "report/messages.h"

namespace velm {

void CopyLog::disk_header(std::int64_t disk_number) {
  write_record(messages::log_disk_header(disk_number));
}

void CopyLog::copied(std::string_view name) { write_record(messages::log_copied(name)); }

void CopyLog::not_copied(std::string_view name) { write_record(messages::log_not_copied(name)); }

FileStatus CopyLog::file_status() const {
  return file_.is_open() ? files_->stat_file(file_) : FileStatus{};
}

Status CopyLog::cut() { return file_.is_open() ? files_->truncate_file(file_, 0) : Status(); }

void CopyLog::discard(Files& files) {
  if (file_.is_open() && created_ && same_file(files.stat_path(name_), file_status())) {
    // Nothing more can be done when the removal fails: the file is empty.
    (void)files.remove_file(name_);
  }
  file_.reset();
}

void CopyLog::write_record(const std::string& record) {
  if (file_.is_open()) {
    // A failed log write does not stop the run; the first is remembered.
    if (const Status written = files_->write_file(file_, record); !written && failure_ == 0) {
      failure_ = written.error();
    }
  }
}

}  // namespace velm
