#include "drives/image_drive.h"

#include <cerrno>

#include <optional>

#include "drives/disk_label.h"
#include "fat/blank_image.h"
#include "fat/names.h"

namespace velm {

namespace {

constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;
constexpr std::int64_t nanoseconds_per_microsecond = 1000;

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

}  // namespace

ImageDrive::ImageDrive(Platform& platform, std::string mapping, ImageName name, ImageMedium medium,
                       unsigned format_kb, std::optional<ImageName> label)
    : platform_(platform),
      mapping_(std::move(mapping)),
      name_(std::move(name)),
      medium_(medium),
      format_kb_(format_kb),
      label_(std::move(label)),
      image_(platform) {}

DiskArrival ImageDrive::arrival(std::int64_t number) {
  if (!name_.is_series()) {
    return {};
  }
  return {DiskArrival::series_image, name_.path_for(number), 0};
}

Result<Room> ImageDrive::load_disk(std::int64_t number) {
  (void)finish_disk();
  const fat::Geometry& geometry = *fat::floppy_format(format_kb_);
  // The volume serial, as formatting programs make it: from the time.
  const std::int64_t now = platform_.now_nanoseconds();
  const auto serial = static_cast<std::uint32_t>(now / nanoseconds_per_microsecond);
  // The label is checked for the widest number its field is formed with; an
  // image of a series past it gets none where its label no longer fits.
  std::optional<fat::VolumeLabel> label;
  if (label_) {
    if (const Result<fat::VolumeLabel> formed = label_of_disk(*label_, number)) {
      label = *formed;
    }
  }
  const ImageOpening opening{
      .medium = medium_,
      .blank =
          [&] {
            return label ? fat::blank_image(geometry, serial, *label,
                                            local_time_of(now / nanoseconds_per_second))
                         : fat::blank_image(geometry, serial);
          },
      .zeros_from = std::size_t{fat::data_start_sector(geometry)} * fat::sector_bytes,
  };
  if (Status opened = image_.open(name_.path_for(number), opening); !opened) {
    return fail(opened.error());
  }
  if (Status loaded = disk_.load(image_.bytes(), Writes::recorded); !loaded) {
    (void)image_.close();
    return fail(loaded.error());
  }
  return disk_.room();
}

DiskFacts ImageDrive::facts() {
  return {.was_blank = disk_.was_blank(),
          .of_run_format = disk_.format_kb() == format_kb_,
          .keeps_own_label = label_.has_value() && !image_.created()};
}

Status ImageDrive::append_entry(const DiskPath& folder, std::string_view entry) {
  const fat::LocalTime now = local_time_of(platform_.now_nanoseconds() / nanoseconds_per_second);
  if (Status put = disk_.put_list_line(folder, entry, now); !put) {
    return put;
  }
  return write_back();
}

Status ImageDrive::take_back_entry() {
  if (Status taken = disk_.take_back_list_line(); !taken) {
    return taken;
  }
  return write_back();
}

Status ImageDrive::may_replace(const DiskPath& path) { return disk_.may_replace(path); }

Result<std::size_t> ImageDrive::make_folders(const DiskPath& path) {
  std::optional<std::size_t> first_made;
  // One folder a change, each written back before the next is made in it.
  for (;;) {
    const Result<std::size_t> made = disk_.make_next_folder(
        path, [&](std::size_t folder) { return local_time_of(path.folders[folder].modified); });
    if (!made) {
      return fail(made.error());
    }
    if (*made == path.folders.size()) {
      return first_made.value_or(*made);
    }
    first_made = first_made.value_or(*made);
    if (Status written = write_back(); !written) {
      return fail(written.error());
    }
  }
}

Status ImageDrive::copy_in(const SourceFile& file, const DiskPath& path) {
  if (Status ready = disk_.usable(); !ready) {
    return ready;
  }
  if (Status valid = fat::check_name(path.name); !valid) {
    return valid;
  }
  Result<FileHandle> source = platform_.open_locked(file.path, OpenMode::read_source);
  if (!source) {
    return fail(source.error());
  }
  if (!still_as_measured(platform_.stat_file(*source), file.measured())) {
    return fail(source_changed);
  }
  // The clusters and the entry in memory first; then the data goes into the
  // clusters through the kernel, before the FATs and the entry are written.
  const Result<std::vector<fat::WriteStep>> runs =
      disk_.place_file(path, file.copied_bytes(), local_time_of(seconds_of(file.modified_ns)));
  if (!runs) {
    return fail(runs.error());
  }
  const Status copied =
      image_.copy_data(*source, file.offset, *runs, file.copied_bytes(), *progress_);
  // A source written to while it was copied may have given a mix of old and new bytes.
  const bool unchanged = still_as_measured(platform_.stat_file(*source), file.measured());
  if (!copied || !unchanged) {
    // Nothing but data in free clusters has reached the image: the volume in
    // memory goes back to what the image holds.
    disk_.undo_placement();
    if (!unchanged) {
      return fail(source_changed);
    }
    if (is_host_failure(copied.error())) {
      disk_.lose(copied.error());
    }
    return copied;
  }
  return write_back();
}

void ImageDrive::report_copies_to(CopyProgress& progress) { progress_ = &progress; }

Result<Room> ImageDrive::query_room() { return disk_.room(); }

FolderRoom ImageDrive::folder_room(const DiskPath& folder) { return disk_.folder_room(folder); }

PathKeys ImageDrive::path_keys(const DiskPath& path) { return disk_.path_keys(path); }

Status ImageDrive::disk_usable() { return disk_.usable(); }

Status ImageDrive::finish_disk() {
  disk_.unload();
  return image_.close();
}

Status ImageDrive::discard_disk() {
  disk_.unload();
  return image_.remove_if_created();
}

std::string ImageDrive::mapping() { return mapping_; }

Status ImageDrive::write_back() {
  const Status written = image_.write_back(disk_.take_writes());
  if (!written) {
    disk_.lose(written.error());
  }
  return written;
}

fat::LocalTime ImageDrive::local_time_of(std::int64_t seconds) {
  const LocalTime local = platform_.local_time(seconds);
  return {local.year, local.month, local.day, local.hour, local.minute, local.second};
}

}  // namespace velm
