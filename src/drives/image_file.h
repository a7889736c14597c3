// An image file (or an unmounted block device) held open and locked while a
// disk of it is in the drive, its bytes read into memory once.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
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
  // What the run relies on from now on: the image's first `metadata_bytes` (its boot sector,
  // FATs and root) as it was read or made, and the folders' sectors as it writes them.
  void rely_on_metadata(std::size_t metadata_bytes);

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
  // With `stay_held` the signals are still held when it returns (the caller
  // lets them go). Before the first metadata of the steps, the sectors the run
  // relies on (the boot sector, the FATs, the root, and the folders' sectors
  // the steps write) must be on the image as it read or wrote them: ESTALE,
  // and nothing written, when another program changed them meanwhile.
  Status write_back(const std::vector<fat::WriteStep>& steps, bool stay_held = false);
  // Flushes it to its disk and closes it; ESTALE (the image closed all the same) when another
  // program changed what the run relies on.
  Status close();
  // Removes it when this run created it, else flushes it to its disk; it is closed.
  Status remove_if_created();

 private:
  Status read_all();
  // ESTALE when a sector the run relies on (and those the metadata of `steps` write) is no
  // longer what it read or wrote.
  Status still_as_relied_on(std::span<const fat::WriteStep> steps = {});
  // ESTALE when the image's bytes at [offset, offset + length) are not those it holds by now.
  Status still_there(std::uint64_t offset, std::uint64_t length);
  // A step written: what the image holds there now.
  void written(const fat::WriteStep& step, std::span<const std::uint8_t> bytes);

  Platform& platform_;
  FileHandle file_;
  std::string path_;
  bool created_ = false;
  ImageMedium medium_ = ImageMedium::files;
  std::vector<std::uint8_t> bytes_;
  // The bytes as the image holds them after what this run read and wrote, and how many of them
  // from the first are its metadata.
  std::vector<std::uint8_t> on_image_;
  std::size_t metadata_bytes_ = 0;
  std::vector<char> read_back_;
};

}  // namespace velm
