#include "restore/restore_report.h"

#include "report/messages.h"

namespace velm {

void RestoreReport::disk_begins(std::int64_t number, std::string_view image) {
  disk_ = number;
  image_ = std::string(image);
  disk_files_ = 0;
  disk_bytes_ = 0;
  if (!image.empty()) {
    tell(messages::disk_image(number, image));
  }
  log_.disk_header(number);
  check_log();
}

void RestoreReport::asking_for_disk(std::int64_t number, char letter) {
  say(messages::insert_disk_of_set(number, letter));
}

void RestoreReport::restored(std::string_view path, std::uint64_t bytes) {
  ++disk_files_;
  disk_bytes_ += bytes;
  tell(messages::restoring(path));
  log_.copied(path);
  check_log();
}

void RestoreReport::disk_ends() {
  if (quiet_) {
    say(messages::disk_restored(disk_, disk_files_, disk_bytes_, image_));
  }
}

void RestoreReport::warn(const std::string& text) {
  failed_ = true;
  say(text);
}

void RestoreReport::summary(std::int64_t files, std::int64_t folders, std::int64_t pieces,
                            std::int64_t joined, std::string_view folder) {
  say(messages::restore_summary(files, folders, pieces, joined, folder));
}

void RestoreReport::check_log() {
  if (log_.failure() != 0 && !log_failure_told_) {
    log_failure_told_ = true;
    say(messages::log_write_failed(log_.name(), log_.failure()));
  }
}

}  // namespace velm
