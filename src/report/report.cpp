#include "report/report.h"

#include "report/messages.h"

namespace velm {

void Report::set_quiet(std::string image) {
  quiet_ = true;
  quiet_image_ = std::move(image);
}

void Report::tell(const std::string& text) const {
  if (!quiet_) {
    console_.write_console(text);
  }
}

void Report::starting_copy(std::int64_t files) { tell(messages::starting_copy(files)); }

void Report::disk_finished(std::uint64_t unused, std::int64_t remaining) {
  tell(messages::disk_finished(unused, remaining));
}

void Report::asking_for_disk(char letter) { say(messages::insert_disk(letter)); }

void Report::disk_named(std::int64_t disk_number, const DiskArrival& arrival) {
  disk_image_ = arrival.kind == DiskArrival::series_image ? arrival.image : std::string();
  tell(arrival.kind == DiskArrival::planned ? messages::disk_planned(disk_number, arrival.format_kb)
                                            : messages::disk_image(disk_number, arrival.image));
}

void Report::label_kept(std::string_view image) {
  if (!label_kept_told_) {
    label_kept_told_ = true;
    say(messages::label_kept(image));
  }
}

void Report::stopped_by_user() { say(messages::stopped_by_user()); }

void Report::no_key() { say(messages::no_key()); }

void Report::not_ready(char letter, std::string_view mapping, int error) {
  say(messages::not_ready(letter, mapping, error));
  if (!not_ready_hint_.empty()) {
    say(not_ready_hint_);
    not_ready_hint_.clear();
  }
}

void Report::log_disk_header(std::int64_t disk_number) {
  record({.kind = Record::header, .disk_number = disk_number});
}

void Report::record(Record record) {
  if (holding_) {
    held_.push_back(std::move(record));
  } else {
    write(record);
  }
}

void Report::write(const Record& record) {
  switch (record.kind) {
    case Record::header:
      log_.disk_header(record.disk_number);
      break;
    case Record::copied:
      log_.copied(record.name);
      if (lists_ != nullptr) {
        lists_->listed(record.source);
      }
      break;
    case Record::not_copied:
      log_.not_copied(record.name);
      break;
  }
  check_log();
}

Report::Record* Report::held_copy(std::string_view name) {
  for (auto held = held_.rbegin(); held != held_.rend(); ++held) {
    if (held->kind == Record::copied && held->name == name) {
      return &*held;
    }
  }
  return nullptr;
}

void Report::read_back_failed(std::string_view source, std::string_view name, int error,
                              bool for_good) {
  say(error == 0 ? messages::reads_back_different(source)
                 : messages::cannot_read_back(source, error));
  Record* copy = held_copy(name);
  if (copy == nullptr) {
    return;
  }
  --disk_files_;
  disk_bytes_ -= copy->bytes;
  if (for_good) {
    copy->kind = Record::not_copied;
  } else {
    held_.erase(held_.begin() + (copy - held_.data()));
  }
}

void Report::changed_since_copied(std::string_view source, std::string_view name) {
  say(messages::source_changed(source));
  if (Record* copy = held_copy(name)) {
    --disk_files_;
    disk_bytes_ -= copy->bytes;
    copy->kind = Record::not_copied;
  }
}

void Report::release_records() {
  for (const Record& held : held_) {
    write(held);
  }
  held_.clear();
}

void Report::disk_continued(std::int64_t disk_number, std::string_view image, std::int64_t kept,
                            std::int64_t taken_off) {
  say(messages::disk_continued(disk_number, image, kept, taken_off));
}

void Report::copying(std::string_view source, char letter) {
  std::string line =
      planned_ ? messages::would_copy(source, letter) : messages::copying(source, letter);
  copy_bytes_ = 0;
  if (quiet_) {
    held_copy_line_ = std::move(line);
  } else {
    say(line);
  }
}

void Report::label_not_formed(std::int64_t disk_number, std::string_view label) {
  console_.write_console(messages::label_not_formed(disk_number, label));
}

void Report::copy_begins(std::string_view name, std::uint64_t bytes) {
  copy_bytes_ = bytes;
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
  ++disk_files_;
  disk_bytes_ += copy_bytes_;
  record({.kind = Record::copied,
          .disk_number = 0,
          .name = std::string(name),
          .source = std::string(source),
          .bytes = copy_bytes_});
  copy_bytes_ = 0;
}

void Report::copy_failed(std::string_view name, int error) {
  // The warning does not name the file: its copy line does.
  if (quiet_) {
    say(held_copy_line_);
  }
  say(messages::copy_failed(error));
  record({.kind = Record::not_copied, .disk_number = 0, .name = std::string(name)});
}

void Report::no_room(std::string_view source, int error) { say(messages::no_room(source, error)); }

void Report::cannot_replace(std::string_view source, int error) {
  say(messages::cannot_replace(source, error));
}

void Report::source_changed(std::string_view source, std::string_view name) {
  say(messages::source_changed(source));
  record({.kind = Record::not_copied, .disk_number = 0, .name = std::string(name)});
}

void Report::description_not_written(std::string_view source, int error) {
  say(messages::description_not_written(source, error));
}

void Report::fits_on_no_disk(std::string_view source, unsigned format_kb) {
  say(messages::fits_on_no_disk(source, format_kb));
}

void Report::summary(std::uint64_t last_unused, std::uint64_t total_before_last,
                     std::int64_t failed_copies, std::int64_t disks_taking_files,
                     bool last_disk_loaded) {
  // A quiet run has said the last disk's line already.
  say(messages::summary(last_unused, total_before_last, failed_copies, planned_,
                        last_disk_loaded && !quiet_));
  if (planned_) {
    say(messages::disks_needed(disks_taking_files));
  }
}

void Report::disk_left(std::int64_t disk_number, bool copies_count) {
  if (quiet_ && copies_count) {
    say(messages::disk_done(disk_number, disk_files_, disk_bytes_,
                            disk_image_.empty() ? quiet_image_ : disk_image_));
  }
  disk_files_ = 0;
  disk_bytes_ = 0;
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
    say(messages::list_write_failed(lists_->name_of(disk_number), written.error()));
  }
}

void Report::check_log() {
  if (log_.failure() != 0 && !log_failure_told_) {
    log_failure_told_ = true;
    say(messages::log_write_failed(log_.name(), log_.failure()));
  }
}

}  // namespace velm
