#include "report/report.h"

#include "report/messages.h"

namespace velm {

void Report::starting_copy(std::int64_t files) {
  console_.write_console(messages::starting_copy(files));
}

void Report::disk_finished(std::uint64_t unused, std::int64_t remaining) {
  console_.write_console(messages::disk_finished(unused, remaining));
}

void Report::asking_for_disk(char letter) { console_.write_console(messages::insert_disk(letter)); }

void Report::disk_named(std::int64_t disk_number, const DiskArrival& arrival) {
  console_.write_console(arrival.kind == DiskArrival::planned
                             ? messages::disk_planned(disk_number, arrival.format_kb)
                             : messages::disk_image(disk_number, arrival.image));
}

void Report::stopped_by_user() { console_.write_console(messages::stopped_by_user()); }

void Report::no_key() { console_.write_console(messages::no_key()); }

void Report::not_ready(char letter, std::string_view mapping, int error) {
  console_.write_console(messages::not_ready(letter, mapping, error));
}

void Report::log_disk_header(std::int64_t disk_number) {
  log_.disk_header(disk_number);
  check_log();
}

void Report::copying(std::string_view source, char letter) {
  console_.write_console(planned_ ? messages::would_copy(source, letter)
                                  : messages::copying(source, letter));
}

void Report::label_not_formed(std::int64_t disk_number, std::string_view label) {
  console_.write_console(messages::label_not_formed(disk_number, label));
}

void Report::copy_begins(std::string_view name, std::uint64_t bytes) {
  if (progress_ != nullptr) {
    progress_->begin(name, bytes);
  }
}

void Report::copy_ends() {
  if (progress_ != nullptr) {
    progress_->end();
  }
}

CopyProgress& Report::copy_progress() {
  return progress_ != nullptr ? *progress_ : unwatched_copy();
}

void Report::copied(std::string_view source, std::string_view name) {
  log_.copied(name);
  check_log();
  if (lists_ != nullptr) {
    lists_->listed(source);
  }
}

void Report::copy_failed(std::string_view name, int error) {
  console_.write_console(messages::copy_failed(error));
  log_.not_copied(name);
  check_log();
}

void Report::no_room(std::string_view source, int error) {
  console_.write_console(messages::no_room(source, error));
}

void Report::cannot_replace(std::string_view source, int error) {
  console_.write_console(messages::cannot_replace(source, error));
}

void Report::source_changed(std::string_view source, std::string_view name) {
  console_.write_console(messages::source_changed(source));
  log_.not_copied(name);
  check_log();
}

void Report::description_not_written(std::string_view source, int error) {
  console_.write_console(messages::description_not_written(source, error));
}

void Report::fits_on_no_disk(std::string_view source, unsigned format_kb) {
  console_.write_console(messages::fits_on_no_disk(source, format_kb));
}

void Report::summary(std::uint64_t last_unused, std::uint64_t total_before_last,
                     std::int64_t failed_copies, std::int64_t disks_taking_files,
                     bool last_disk_loaded) {
  console_.write_console(
      messages::summary(last_unused, total_before_last, failed_copies, planned_, last_disk_loaded));
  if (planned_) {
    console_.write_console(messages::disks_needed(disks_taking_files));
  }
}

void Report::disk_left(std::int64_t disk_number, bool copies_count) {
  if (lists_ == nullptr) {
    return;
  }
  if (!copies_count) {
    lists_->drop();
    return;
  }
  // Like the log's, the first failure is told, and the run goes on.
  if (const Status written = lists_->write(disk_number); !written && !lists_failed_) {
    lists_failed_ = true;
    console_.write_console(
        messages::list_write_failed(lists_->name_of(disk_number), written.error()));
  }
}

void Report::check_log() {
  if (log_.failure() != 0 && !log_failure_told_) {
    log_failure_told_ = true;
    console_.write_console(messages::log_write_failed(log_.name(), log_.failure()));
  }
}

}  // namespace velm
