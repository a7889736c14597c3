#include "drives/image_drive.h"

#include "drives/fat_name_key.h"
#include "drives/volume_list.h"

#include <cerrno>

#include "fat/blank_image.h"
#include "fat/names.h"

namespace velm {

namespace {

constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;

}  // namespace

ImageDrive::ImageDrive(Platform& platform, std::string mapping, ImageName name, Target target,
                       unsigned format_kb)
    : platform_(platform),
      mapping_(std::move(mapping)),
      name_(std::move(name)),
      target_(target),
      format_kb_(format_kb),
      image_(platform) {}

DiskArrival ImageDrive::arrival(std::int64_t number) {
  if (!name_.is_series()) {
    return {};
  }
  return {DiskArrival::series_image, name_.path_for(number), 0};
}

Result<Room> ImageDrive::load_disk(std::int64_t number) {
  (void)finish_disk();
  lost_ = 0;
  last_append_.reset();
  const fat::Geometry* geometry = fat::floppy_format(format_kb_);
  // The volume serial, as formatting programs make it: from the time.
  const auto serial = static_cast<std::uint32_t>(platform_.now_nanoseconds() / 1000);
  const bool device = target_ == Target::device;
  const auto blank = [&] { return fat::blank_image(*geometry, serial); };
  const std::size_t zeros_from = std::size_t{fat::data_start_sector(*geometry)} * fat::sector_bytes;
  if (Status opened = image_.open(name_.path_for(number), device, !device, blank, zeros_from);
      !opened) {
    return fail(opened.error());
  }
  Result<fat::Volume> volume = fat::Volume::open(image_.bytes());
  if (!volume) {
    (void)image_.close();
    return fail(volume.error());
  }
  volume_.emplace(std::move(*volume));
  facts_ = DiskFacts{!volume_->root_has_files(), volume_->format_kb() == format_kb_, true};
  return query_room();
}

DiskFacts ImageDrive::facts() { return facts_; }

Status ImageDrive::append_entry(std::string_view entry) {
  if (!volume_ || lost_ != 0) {
    return fail(lost_ != 0 ? lost_ : ENODEV);
  }
  const fat::LocalTime now = local_time_of(platform_.now_nanoseconds() / nanoseconds_per_second);
  if (Status appended = append_list_line(*volume_, entry, now, last_append_); !appended) {
    return appended;
  }
  return write_back();
}

Status ImageDrive::take_back_entry() {
  if (!volume_) {
    return fail(ENOENT);
  }
  if (Status taken = take_back_list_line(*volume_, last_append_); !taken) {
    return taken;
  }
  return write_back();
}

Status ImageDrive::copy_in(const SourceFile& file, const std::string& name) {
  if (!volume_ || lost_ != 0) {
    return fail(lost_ != 0 ? lost_ : ENODEV);
  }
  if (Status valid = fat::check_name(name); !valid) {
    return valid;
  }
  Result<FileHandle> source = platform_.open_locked(file.path, OpenMode::read_source);
  if (!source) {
    return fail(source.error());
  }
  const FileStatus status = platform_.stat_file(*source);
  // A file that grew past the room left cannot go on.
  const std::uint64_t room = std::uint64_t{volume_->free_clusters()} * volume_->cluster_bytes();
  if (status.size > room) {
    return fail(ENOSPC);
  }
  const auto size = static_cast<std::uint32_t>(status.size);
  // The clusters and the entry in memory first; then the data goes into the
  // clusters through the kernel, before the FATs and the entry are written.
  if (Status taken = volume_->write_file(name, size, {}, local_time_of(status.modified)); !taken) {
    return taken;
  }
  if (Status copied = image_.copy_data(*source, volume_->data_runs(name), size); !copied) {
    // The volume in memory holds a file the image does not: nothing more
    // goes onto this disk. The image itself holds nothing new but data in
    // free clusters.
    lost_ = copied.error();
    return copied;
  }
  return write_back();
}

Result<Room> ImageDrive::query_room() {
  if (!volume_) {
    return fail(ENODEV);
  }
  if (lost_ != 0) {
    return fail(lost_);
  }
  return disk_room(volume_->cluster_bytes(), volume_->free_clusters());
}

std::string ImageDrive::name_key(std::string_view name) {
  return volume_ ? fat_name_key(*volume_, name) : std::string(name);
}

Status ImageDrive::finish_disk() {
  volume_.reset();
  return image_.close();
}

Status ImageDrive::discard_disk() {
  volume_.reset();
  return image_.remove_if_created();
}

std::string ImageDrive::mapping() { return mapping_; }

Status ImageDrive::write_back() {
  const Status written = image_.write_back(volume_->take_writes());
  if (!written) {
    lost_ = written.error();
  }
  return written;
}

fat::LocalTime ImageDrive::local_time_of(std::int64_t seconds) {
  const LocalTime local = platform_.local_time(seconds);
  return {local.year, local.month, local.day, local.hour, local.minute, local.second};
}

}  // namespace velm
