#include "restore/restore.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "drives/drive_mapping.h"
#include "drives/image_name.h"
#include "drives/make_drive.h"
#include "drives/series_images.h"
#include "fat/volume.h"
#include "os/keys.h"
#include "report/messages.h"
#include "restore/disk_readers.h"
#include "restore/restore_report.h"
#include "restore/restored_set.h"

namespace velm {

namespace {

constexpr int exit_success = 0;
constexpr int exit_failure = 1;
// Larger than any floppy's image: no more is read of a device or a file.
constexpr std::size_t largest_image_bytes = std::size_t{8} << 20;

// The bytes of an image file or of an unmounted device, read as a stream; EINVAL past any
// floppy's size.
Result<std::vector<std::uint8_t>> image_bytes(Files& files, const std::string& path, bool device) {
  std::vector<std::uint8_t> bytes;
  if (const FileStatus status = files.stat_path(path);
      status.kind == FileKind::regular && status.size <= largest_image_bytes) {
    bytes.reserve(static_cast<std::size_t>(status.size));
  }
  const PieceReader take = [&](std::string_view piece) {
    bytes.insert(bytes.end(), piece.begin(), piece.end());
    return bytes.size() <= largest_image_bytes;
  };
  const Status read = device ? files.read_stream(path, take) : files.read_pieces(path, take);
  if (!read) {
    return fail(read.error());
  }
  if (bytes.size() > largest_image_bytes) {
    return fail(EINVAL);
  }
  return bytes;
}

class Restore {
 public:
  Restore(Platform& platform, const RestoreSettings& settings, CopyLog& log)
      : platform_(platform),
        settings_(settings),
        report_(platform, log, settings.quiet),
        set_(platform, settings.folder, report_),
        mapping_(drive_mapping(platform, settings.letter)) {}

  int run() {
    if (!folder_ready()) {
      return exit_failure;
    }
    const DriveKind kind = drive_kind(platform_, mapping_, false);
    if (kind == DriveKind::images) {
      const Result<ImageName> name = ImageName::parse(mapping_);
      if (!name) {
        platform_.write_error(messages::bad_image_name(mapping_));
        return exit_failure;
      }
      read_images(*name);
    } else {
      read_inserted(kind == DriveKind::device);
    }
    set_.finish();
    return report_.failed() || stopped_ ? exit_failure : exit_success;
  }

 private:
  // The restore folder, made when missing; false after the message.
  bool folder_ready() {
    const FileStatus status = platform_.stat_path(settings_.folder);
    if (status.kind == FileKind::directory) {
      return true;
    }
    const Status made = status.kind == FileKind::absent ? platform_.make_directory(settings_.folder)
                                                        : Status(fail(ENOTDIR));
    if (!made) {
      platform_.write_error(
          messages::restore_folder_refused(settings_.folder, std::strerror(made.error())));
      return false;
    }
    return true;
  }

  void read_images(const ImageName& name) {
    if (!name.is_series()) {
      read_image_file(1, name.path_for(1));
      return;
    }
    const std::vector<std::int64_t> numbers = existing_series_images(platform_, name);
    std::int64_t next = 1;
    for (const std::int64_t number : numbers) {
      for (; next < number; ++next) {
        report_.warn(messages::image_missing(name.path_for(next)));
      }
      read_image_file(number, name.path_for(number));
      next = number + 1;
    }
    if (numbers.empty()) {
      report_.warn(messages::image_missing(name.path_for(1)));
    }
  }

  void read_image_file(std::int64_t number, const std::string& path) {
    Result<std::vector<std::uint8_t>> bytes = image_bytes(platform_, path, false);
    if (!bytes) {
      report_.warn(bytes.error() == ENOENT ? messages::image_missing(path)
                                           : messages::image_passed_over(path, bytes.error()));
      return;
    }
    read_bytes(number, path, *bytes);
  }

  void read_bytes(std::int64_t number, const std::string& image, std::vector<std::uint8_t>& bytes) {
    // A foreign image is checked before anything of it is read.
    const Result<fat::Volume> checked = fat::Volume::open(bytes);
    if (!checked) {
      report_.warn(messages::image_passed_over(image, checked.error()));
      return;
    }
    report_.disk_begins(number, image);
    set_.begin_disk(number);
    (void)read_image(bytes, platform_, set_);
    report_.disk_ends();
  }

  // The disks the user inserts, one at each key until ESC.
  void read_inserted(bool device) {
    for (std::int64_t number = 1;;) {
      report_.asking_for_disk(number, settings_.letter);
      const int key = platform_.read_key();
      if (key == key_none) {
        report_.say(messages::no_key());
        stopped_ = true;
        return;
      }
      if (key == key_escape) {
        return;
      }
      if (const Status read = read_disk(number, device); !read) {
        report_.say(messages::not_ready(settings_.letter, mapping_, read.error()));
        continue;  // the same disk again
      }
      ++number;
    }
  }

  Status read_disk(std::int64_t number, bool device) {
    const FileStatus status = platform_.stat_path(mapping_);
    if (device && status.kind == FileKind::block_device) {
      const std::string mount_point = find_mount_point(platform_, status);
      if (mount_point.empty()) {
        Result<std::vector<std::uint8_t>> bytes = image_bytes(platform_, mapping_, true);
        if (!bytes) {
          return fail(bytes.error());
        }
        // A floppy of another kind is passed over as a foreign image is.
        read_bytes(number, mapping_, *bytes);
        return {};
      }
      return read_mounted(number, mount_point);
    }
    const Result<std::string> directory = resolve_mapping(platform_, mapping_, status);
    if (!directory) {
      return fail(directory.error());
    }
    return read_mounted(number, *directory);
  }

  Status read_mounted(std::int64_t number, const std::string& directory) {
    if (platform_.stat_path(directory).kind != FileKind::directory) {
      return fail(ENOTDIR);
    }
    report_.disk_begins(number, "");
    set_.begin_disk(number);
    const Status read = read_directory(platform_, directory, set_, report_);
    report_.disk_ends();
    return read;
  }

  Platform& platform_;
  const RestoreSettings& settings_;
  RestoreReport report_;
  RestoredSet set_;
  std::string mapping_;
  bool stopped_ = false;
};

}  // namespace

int restore_disks(Platform& platform, const RestoreSettings& settings, CopyLog& log) {
  return Restore(platform, settings, log).run();
}

}  // namespace velm
