#include "sources/run_images.h"

#include "names/full_name.h"
#include "names/paths.h"

namespace velm {

std::optional<RunImages> RunImages::of(Files& files, const std::string& working_directory,
                                       const std::string& mapping) {
  const Result<std::string> full = full_name(working_directory, mapping);
  if (!full) {
    return std::nullopt;
  }
  const std::string_view directory = directory_of(*full);
  const Result<ImageName> names =
      ImageName::parse(std::string_view(*full).substr(directory.size()));
  const Result<ImageName> folder = ImageName::parse(directory);
  const Result<ImageName> whole = ImageName::parse(*full);
  if (!names || !folder || !whole) {
    return std::nullopt;
  }
  const FileStatus image = files.stat_path(*full);
  const FileIdentity identity = image.kind == FileKind::absent || whole->is_series()
                                    ? FileIdentity{}
                                    : FileIdentity{image.device, image.inode};
  if (folder->is_series()) {
    return RunImages(*names, {}, identity, *whole);
  }
  return RunImages(*names, files.stat_path(std::string(directory)), identity, std::nullopt);
}

}  // namespace velm
