#include "drives/image_file.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "drives/new_image.h"
#include "os/write_behind.h"

namespace velm {

namespace {

// Larger than the largest FAT12 volume with 1024-byte clusters: no file this
// big is a floppy image, and none is read into memory.
constexpr std::uint64_t largest_image_bytes = std::uint64_t{8} << 20;
constexpr std::size_t largest_cluster_bytes = 1024;
// An image is made after a first opening finds no file, and opened again when its name was
// taken meanwhile; a name that is still no file then is a link to nothing.
constexpr int openings = 2;

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

Status ImageFile::open(const std::string& path, const ImageOpening& opening) {
  path_ = path;
  created_ = false;
  medium_ = opening.medium;
  if (opening.medium == ImageMedium::device) {
    Result<FileHandle> opened = platform_.open_locked(path, OpenMode::exclusive_device);
    if (!opened) {
      return fail(opened.error());
    }
    file_ = std::move(*opened);
    return read_all();
  }
  // A name that another run gives its image while this one makes it: that image is opened as
  // one that exists.
  for (int attempt = 0; attempt < openings; ++attempt) {
    Result<FileHandle> opened = platform_.open_locked(path, OpenMode::existing);
    if (opened) {
      file_ = std::move(*opened);
      return read_all();
    }
    if (opened.error() != ENOENT) {
      return fail(opened.error());
    }
    bytes_ = opening.blank();
    Result<FileHandle> made = make_image_file(platform_, path, bytes_, opening.zeros_from);
    if (made) {
      file_ = std::move(*made);
      created_ = true;
      return {};
    }
    bytes_.clear();
    if (made.error() != EEXIST) {
      return fail(made.error());
    }
  }
  return fail(EEXIST);
}

Status ImageFile::read_all() {
  const FileStatus status = platform_.stat_file(file_);
  if (status.kind == FileKind::absent) {
    file_.reset();
    return fail(EIO);
  }
  if (status.size > largest_image_bytes) {
    file_.reset();
    return fail(EINVAL);
  }
  bytes_.assign(static_cast<std::size_t>(status.size), 0);
  std::size_t used = 0;
  while (used < bytes_.size()) {
    const Result<std::size_t> count = platform_.read_at(
        file_, used,
        std::span<char>(reinterpret_cast<char*>(bytes_.data()) + used, bytes_.size() - used));
    if (!count) {
      file_.reset();
      return fail(count.error());
    }
    if (*count == 0) {
      break;
    }
    used += *count;
  }
  bytes_.resize(used);
  return {};
}

void ImageFile::rely_on_metadata(std::size_t metadata_bytes) {
  on_image_ = bytes_;
  metadata_bytes_ = std::min(metadata_bytes, bytes_.size());
}

Status ImageFile::still_there(std::uint64_t offset, std::uint64_t length) {
  if (offset + length > on_image_.size()) {
    return {};
  }
  read_back_.resize(length);
  std::size_t got = 0;
  while (got < length) {
    const Result<std::size_t> count =
        platform_.read_at(file_, offset + got, std::span<char>(read_back_).subspan(got));
    if (!count) {
      return fail(count.error());
    }
    if (*count == 0) {
      return fail(ESTALE);  // cut short meanwhile
    }
    got += *count;
  }
  const bool same = std::equal(read_back_.begin(), read_back_.end(),
                               reinterpret_cast<const char*>(on_image_.data()) + offset);
  return same ? Status() : Status(fail(ESTALE));
}

Status ImageFile::still_as_relied_on(std::span<const fat::WriteStep> steps) {
  if (on_image_.empty()) {
    return {};
  }
  if (Status same = still_there(0, metadata_bytes_); !same) {
    return same;
  }
  // The entries a step rewrites in a folder's cluster must be those the run saw there.
  for (const fat::WriteStep& step : steps) {
    if ((step.kind == fat::StepKind::metadata || step.kind == fat::StepKind::deleted_entries) &&
        step.offset >= metadata_bytes_) {
      if (Status same = still_there(step.offset, step.length); !same) {
        return same;
      }
    }
  }
  return {};
}

void ImageFile::written(const fat::WriteStep& step, std::span<const std::uint8_t> bytes) {
  if (step.offset + bytes.size() <= on_image_.size()) {
    std::copy(bytes.begin(), bytes.end(),
              on_image_.begin() + static_cast<std::ptrdiff_t>(step.offset));
  }
}

Status ImageFile::write_back(const std::vector<fat::WriteStep>& steps, bool stay_held) {
  const std::span<const std::uint8_t> image(bytes_);
  std::vector<std::uint8_t> scratch;
  Status written;
  bool held = false;
  bool checked = false;
  for (const fat::WriteStep& step : steps) {
    const bool metadata = fat::is_metadata(step.kind);
    if (metadata && !checked) {
      checked = true;
      if (Status same = still_as_relied_on(steps); !same) {
        written = same;
        break;
      }
    }
    if (metadata != held) {
      platform_.hold_signals(metadata);
      held = metadata;
    }
    const std::span<const std::uint8_t> bytes = fat::bytes_of(step, image, scratch);
    written = platform_.write_at(file_, step.offset, as_text(bytes));
    if (!written) {
      break;
    }
    this->written(step, bytes);
  }
  if (held != stay_held) {
    platform_.hold_signals(stay_held);
  }
  return written;
}

Status ImageFile::copy_data(const FileHandle& source, std::uint64_t from,
                            const std::vector<fat::WriteStep>& runs, std::uint64_t size,
                            CopyProgress& progress) {
  static constexpr char zeros[largest_cluster_bytes] = {};
  std::uint64_t done = 0;
  // A floppy drive is slow: what a watched copy says it has done should be on
  // the floppy. An image file is the host's, written at its pace at the flush.
  std::optional<WriteBehind> behind;
  if (medium_ == ImageMedium::device && progress.watched()) {
    behind.emplace([this](std::uint64_t offset, std::uint64_t length, RangeFlush how) {
      platform_.flush_range(file_, offset, length, how);
    });
  }
  for (const fat::WriteStep& run : runs) {
    const std::uint64_t part = std::min(run.length, size - done);
    for (std::uint64_t at = 0; at < part;) {
      const std::uint64_t piece = std::min<std::uint64_t>(part - at, copy_piece_bytes);
      if (Status copied = platform_.copy_range(source, from + done, file_, run.offset + at, piece);
          !copied) {
        return copied;
      }
      if (behind) {
        behind->written(run.offset + at, piece);
      }
      at += piece;
      done += piece;
      progress.copied(done);
    }
    // What the last cluster holds past the file's end: zeros, not the bytes
    // of a file that had the cluster before.
    for (std::uint64_t at = run.offset + part; at < run.offset + run.length;) {
      const std::uint64_t count =
          std::min<std::uint64_t>(run.offset + run.length - at, sizeof zeros);
      if (Status written = platform_.write_at(file_, at, std::string_view(zeros, count));
          !written) {
        return written;
      }
      at += count;
    }
  }
  return {};
}

Status ImageFile::read_back(const std::vector<fat::WriteStep>& runs, std::uint64_t size,
                            const PieceReader& read) {
  // A floppy drive's writes reach the medium at the flush; the reads then bypass what the
  // system keeps of them in memory. An image file is the host's: its FAT is what is checked.
  if (medium_ == ImageMedium::device) {
    for (const fat::WriteStep& run : runs) {
      if (const Status dropped = platform_.drop_cached(file_, run.offset, run.length); !dropped) {
        return dropped;
      }
    }
  }
  std::vector<char> buffer(
      static_cast<std::size_t>(std::min<std::uint64_t>(size, copy_piece_bytes)));
  std::uint64_t done = 0;
  for (const fat::WriteStep& run : runs) {
    for (std::uint64_t at = 0; at < run.length && done < size;) {
      const std::size_t want = static_cast<std::size_t>(
          std::min({run.length - at, size - done, std::uint64_t{buffer.size()}}));
      const Result<std::size_t> count =
          platform_.read_at(file_, run.offset + at, std::span<char>(buffer.data(), want));
      if (!count) {
        return fail(count.error());
      }
      if (*count == 0) {
        return fail(EIO);
      }
      if (!read(std::string_view(buffer.data(), *count))) {
        return {};
      }
      at += *count;
      done += *count;
    }
  }
  return done == size ? Status() : fail(EIO);
}

Status ImageFile::close() {
  if (!file_.is_open()) {
    return {};
  }
  const Status same = still_as_relied_on();
  const Status synced = platform_.sync_file(file_);
  file_.reset();
  bytes_.clear();
  on_image_.clear();
  return !same ? same : synced;
}

Status ImageFile::remove_if_created() {
  if (!created_) {
    return close();
  }
  file_.reset();
  bytes_.clear();
  created_ = false;
  return platform_.remove_file(path_);
}

}  // namespace velm
