// A file copied onto a FAT disk: the clusters and the entry in memory first;
// then the data goes into the clusters through the kernel, before the FATs
// and the entry are written back.
#include <cerrno>

#include "descriptions/piece_records.h"
#include "drives/fat_disk.h"
#include "fat/fat_time.h"
#include "fat/names.h"

namespace velm {

namespace {

constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;

// Whole seconds since 1970, rounded down (times before 1970 too).
std::int64_t seconds_of(std::int64_t nanoseconds) {
  const std::int64_t seconds = nanoseconds / nanoseconds_per_second;
  return nanoseconds % nanoseconds_per_second < 0 ? seconds - 1 : seconds;
}

// Errors that only writing the image gives: its file system, not the floppy, is full or
// refuses it, and nothing more can go onto the disk.
bool is_host_failure(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EROFS;
}

DiskOutcome failed(int error) { return {.kind = DiskOutcome::failed, .error = error}; }

}  // namespace

DiskOutcome FatDisk::copy_in(Place& place, const SourceFile& file,
                             const std::function<void()>& landed) {
  if (const std::optional<DiskOutcome> lost = loss()) {
    return *lost;
  }
  if (place.ticket != ticket_) {
    place = this->place(place.folder, place.name);
  }
  if (const Status valid = fat::check_name(place.name); !valid) {
    return failed(valid.error());
  }
  std::optional<FileHandle> source;
  if (planned() && !file.readable) {
    return failed(EACCES);  // as the open of a copy would fail
  }
  if (!planned()) {
    Result<FileHandle> opened = medium_.platform->open_locked(file.path, OpenMode::read_source);
    if (!opened) {
      return failed(opened.error());
    }
    if (!still_as_measured(medium_.platform->stat_file(*opened), file.measured())) {
      return {.kind = DiskOutcome::source_changed, .error = ESTALE};
    }
    source = std::move(*opened);
  }
  const std::optional<fat::Folder> holder = folder_of(place.folder);
  if (!holder) {
    return failed(ENOENT);
  }
  // A file that grew past the room left cannot go on.
  const std::uint64_t size = file.copied_bytes();
  if (size > std::uint64_t{volume_->free_clusters()} * volume_->cluster_bytes()) {
    return {.kind = DiskOutcome::no_room, .error = ENOSPC};
  }
  // A piece's record goes onto the disk before the piece, so that a piece there is always
  // recorded, and is taken back with it.
  ListChange record;
  if (!file.record.empty()) {
    if (const DiskOutcome put = put_into(place.folder, piece_list_name, file.record, record);
        !put.ok()) {
      return put;
    }
    lookup_.reset();
  }
  const DiskOutcome copied = copy_data(place, file, *holder, source, landed);
  if (!copied.ok() && !file.record.empty() && copied.kind != DiskOutcome::disk_lost) {
    (void)take_back(std::move(record));
  }
  return copied;
}

DiskOutcome FatDisk::copy_data(Place& place, const SourceFile& file, fat::Folder holder,
                               std::optional<FileHandle>& source,
                               const std::function<void()>& landed) {
  if (!lookup_) {
    Result<fat::Lookup> found = volume_->look_up(holder, place.name);
    if (!found) {
      return failed(found.error());
    }
    lookup_ = *found;
  }
  const std::uint64_t size = file.copied_bytes();
  const fat::LocalTime time = time_of(seconds_of(file.modified_ns));
  // A plan writes no data anywhere, and never takes a placement back.
  Snapshot before = planned() ? Snapshot() : snapshot(holder, *lookup_);
  Result<std::span<const fat::WriteStep>> runs =
      volume_->write_file(*lookup_, static_cast<std::uint32_t>(size), {}, time);
  if (!runs && runs.error() == ESTALE) {
    // The folder's entries changed since the name was found (a list made beside it).
    if (Result<fat::Lookup> again = volume_->look_up(holder, place.name)) {
      lookup_ = *again;
      before = planned() ? Snapshot() : snapshot(holder, *lookup_);
      runs = volume_->write_file(*lookup_, static_cast<std::uint32_t>(size), {}, time);
    }
  }
  if (!runs) {
    if (runs.error() == EACCES) {
      return {.kind = DiskOutcome::not_replaceable, .error = EACCES};
    }
    return volume_outcome(runs.error());
  }
  const NameKey key{volume_->start_cluster(holder), lookup_->written_entry()};
  lookup_.reset();
  if (!planned()) {
    const std::vector<fat::WriteStep> data(runs->begin(), runs->end());
    const Status copied =
        medium_.image->copy_data(*source, file.offset, data, size, *medium_.progress);
    // A source written to while it was copied may have given a mix of old and new bytes.
    const bool unchanged = still_as_measured(medium_.platform->stat_file(*source), file.measured());
    if (!copied || !unchanged) {
      // Nothing but data in free clusters has reached the image: the volume in
      // memory goes back to what the image holds.
      restore(before);
      if (!unchanged) {
        return {.kind = DiskOutcome::source_changed, .error = ESTALE};
      }
      if (is_host_failure(copied.error())) {
        return lose(copied.error());
      }
      return failed(copied.error());
    }
  }
  place.target = {.kind = Found::file, .key = key};
  if (planned()) {
    landed();
    return {};
  }
  // The file's metadata, then what is said of it, before a signal can end the run.
  const DiskOutcome written = write_back(true);
  if (written.ok()) {
    landed();
  }
  medium_.platform->hold_signals(false);
  return written;
}

bool FatDisk::holds_copy(Place& place, const SourceFile& file) {
  if (lost_ != 0) {
    return false;
  }
  const std::optional<fat::Folder> holder = folder_of(place.folder);
  if (!holder || fat::check_name(place.name).error() != 0) {
    return false;
  }
  const Result<fat::Lookup> found = volume_->look_up(*holder, place.name);
  if (!found || found->kind() != fat::Lookup::Kind::file || found->size() != file.copied_bytes()) {
    return false;
  }
  // The time the copy was given, to FAT's two seconds.
  const fat::FatStamp stamp = fat::fat_stamp(time_of(seconds_of(file.modified_ns)));
  if (found->date() != stamp.date || found->time() != stamp.time) {
    return false;
  }
  if (file.record.empty()) {
    return true;
  }
  const List& list = list_of(*holder, piece_list_name);
  const std::optional<std::string_view> line = list.text.line_of(place.name);
  return line && read_piece_record(*line) == read_piece_record(file.record);
}

}  // namespace velm
