#include "drives/new_image.h"

#include <cerrno>
#include <utility>

#include "names/paths.h"
#include "os/left_temporaries.h"

namespace velm {

namespace {

constexpr std::string_view temporary_prefix = ".velm-image-";
constexpr std::string_view temporary_suffix = ".tmp";
constexpr std::size_t temporary_letters = 8;
constexpr std::string_view letters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int most_attempts = 100;

struct Temporary {
  std::string path;
  FileHandle file;
};

std::string temporary_name(Clock& clock) {
  static std::uint64_t counter = 0;
  std::uint64_t bits =
      static_cast<std::uint64_t>(clock.now_nanoseconds()) * 6364136223846793005ULL +
      ++counter * 1442695040888963407ULL;
  std::string name(temporary_prefix);
  for (std::size_t i = 0; i < temporary_letters; ++i) {
    bits = bits * 6364136223846793005ULL + 1442695040888963407ULL;
    name += letters[(bits >> 33) % letters.size()];
  }
  name += temporary_suffix;
  return name;
}

// True while the open file still has that name: nobody removed it meanwhile.
bool still_named(Platform& platform, const std::string& path, const FileHandle& file) {
  return same_file(platform.stat_path(path), platform.stat_file(file));
}

// A new temporary file in directory, locked, and still under its name once locked: between
// the two, another run's sweep may have taken it for a left one and removed it.
Result<Temporary> make_temporary(Platform& platform, const std::string& directory) {
  for (int attempt = 0; attempt < most_attempts; ++attempt) {
    Temporary temporary{join_path(directory, temporary_name(platform)), {}};
    Result<FileHandle> made = platform.open_locked(temporary.path, OpenMode::create_new);
    if (!made) {
      if (made.error() == EEXIST || made.error() == EAGAIN || made.error() == EWOULDBLOCK) {
        continue;  // a name taken, or a file another run is removing
      }
      return fail(made.error());
    }
    if (still_named(platform, temporary.path, *made)) {
      temporary.file = std::move(*made);
      return temporary;
    }
  }
  return fail(EEXIST);
}

Status fill(Platform& platform, const Temporary& temporary, std::span<const std::uint8_t> image,
            std::size_t zeros_from) {
  if (Status allocated = platform.allocate_blocks(temporary.file, image.size()); !allocated) {
    return allocated;
  }
  const std::span<const std::uint8_t> written = image.first(zeros_from);
  if (Status put = platform.write_at(
          temporary.file, 0,
          std::string_view(reinterpret_cast<const char*>(written.data()), written.size()));
      !put) {
    return put;
  }
  return platform.sync_file(temporary.file);
}

}  // namespace

bool is_image_temporary(std::string_view name) {
  return name.size() == temporary_prefix.size() + temporary_letters + temporary_suffix.size() &&
         name.starts_with(temporary_prefix) && name.ends_with(temporary_suffix) &&
         name.substr(temporary_prefix.size(), temporary_letters).find_first_not_of(letters) ==
             std::string_view::npos;
}

Result<FileHandle> make_image_file(Platform& platform, const std::string& path,
                                   std::span<const std::uint8_t> image, std::size_t zeros_from) {
  const std::string directory(directory_of(path));
  // A temporary of a run that ended while it made an image holds no lock.
  remove_left_temporaries(platform, platform, directory, is_image_temporary);
  // A signal that ends the run acts once the image has its name, or once its temporary is gone.
  platform.hold_signals(true);
  Result<Temporary> temporary = make_temporary(platform, directory);
  Status made =
      temporary ? fill(platform, *temporary, image, zeros_from) : Status(fail(temporary.error()));
  if (made) {
    made = platform.rename_no_replace(temporary->path, path);
  }
  if (!made && temporary) {
    (void)platform.remove_file(temporary->path);
  }
  platform.hold_signals(false);
  if (!made) {
    return fail(made.error());
  }
  return std::move(temporary->file);
}

}  // namespace velm
