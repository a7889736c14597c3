// The images a run's drive writes, as the analysis tells them among the
// run's sources: velm never copies its own images (a series in a folder of
// the tree, or the image named as a path word).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "drives/image_name.h"
#include "os/platform.h"
#include "packing/file_table.h"

namespace velm {

class RunImages {
 public:
  // The images of `mapping` (one image, or a numbered series), relative names found in
  // `working_directory`; nullopt when the mapping names no image (EINVAL for a bad pattern).
  static std::optional<RunImages> of(Files& files, const std::string& working_directory,
                                     const std::string& mapping);

  // True when the file `name` in the directory `folder` (as stat gives it), which is `file`,
  // is one of them: a name the mapping gives in the images' directory, or the image itself.
  // `full_path` gives the file's full name, asked only where the number field is in the
  // images' directory.
  template <typename FullPath>
  bool holds(const FileStatus& folder, std::string_view name, const FileIdentity& file,
             FullPath full_path) const {
    if (file.inode != 0 && file == image_) {
      return true;
    }
    if (by_path_) {
      return by_path_->gives(full_path());
    }
    return names_.gives(name) && folder.kind == FileKind::directory &&
           folder.device == directory_.device && folder.inode == directory_.inode;
  }

 private:
  RunImages(ImageName names, FileStatus directory, FileIdentity image,
            std::optional<ImageName> by_path)
      : names_(std::move(names)),
        directory_(directory),
        image_(image),
        by_path_(std::move(by_path)) {}

  ImageName names_;                   // the file names, where the directory is one
  FileStatus directory_;              // where they are
  FileIdentity image_;                // the one image, or a device, as it is now ({} for none)
  std::optional<ImageName> by_path_;  // the full names, where each disk has a directory
};

}  // namespace velm
