// An image file (or an unmounted block device) held open and locked while a
// disk of it is in the drive, its bytes read into memory once.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "fat/write_log.h"
#include "os/platform.h"

namespace velm {

// What holds the images of a drive.
enum class ImageMedium {
  files,   // image files, made when missing
  device,  // a block device, opened exclusively and never made
};

// How an image is opened, and made when it is missing.
struct ImageOpening {
  ImageMedium medium = ImageMedium::files;
  std::function<std::vector<std::uint8_t>()> blank;  // the bytes of a blank image
  std::size_t zeros_from = 0;                        // the blank holds zeros from here on
};

class ImageFile {
 public:
  explicit ImageFile(Platform& platform) : platform_(platform) {}

  // Opens the image at path and reads it; a missing image file is made as a
  // blank floppy (see make_image_file), or, when another run gives the name
  // to its image meanwhile, that image is opened. errno of the open, EINVAL
  // when it is larger than any floppy, EAGAIN when another run holds it,
  // ENOSPC when its file system cannot hold a new image.
  Status open(const std::string& path, const ImageOpening& opening);
  std::span<std::uint8_t> bytes() { return bytes_; }
  // True when open made the image it opened.
  bool created() const { return created_; }

  // Copies `size` bytes of source from byte `from` into the runs of the image, in order, in
  // pieces of at most copy_piece_bytes (progress is told after each; onto a
  // device, each piece is sent on to it as it comes), and zeros the rest of
  // the last run; errno of the first copy or write that fails.
  Status copy_data(const FileHandle& source, std::uint64_t from,
                   const std::vector<fat::WriteStep>& runs, std::uint64_t size,
                   CopyProgress& progress);
  // Calls read with the first `size` bytes that the runs of the image hold, read from the file,
  // in pieces of at most copy_piece_bytes: on a device from the medium, what was written to it
  // made durable first; errno of the first flush or read that fails, EIO when the file ends
  // before.
  Status read_back(const std::vector<fat::WriteStep>& runs, std::uint64_t size,
                   const PieceReader& read);
  // Writes the steps from memory in their order, holding the signals that
  // end a run while metadata is written; errno of the first write that fails.
  Status write_back(const std::vector<fat::WriteStep>& steps);
  // Flushes it to its disk and closes it.
  Status close();
  // Removes it when this run created it, else flushes it to its disk; it is closed.
  Status remove_if_created();

 private:
  Status read_all();

  Platform& platform_;
  FileHandle file_;
  std::string path_;
  bool created_ = false;
  ImageMedium medium_ = ImageMedium::files;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace velm
