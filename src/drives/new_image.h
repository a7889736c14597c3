// A new image file appears whole or not at all: it is made under a hidden
// temporary name in the directory of its name, locked as soon as it exists,
// and given its name only once it is formatted and flushed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "os/platform.h"

namespace velm {

// Makes the image file at path holding `image`, whose bytes from zeros_from
// on are zeros: its blocks allocated, those before zeros_from written, the
// file flushed, then renamed to path, never over a file that has that name.
// The image, open and locked; EEXIST when a file took the name meanwhile,
// ENOSPC when its file system cannot hold it, errno otherwise; no file is
// left behind on failure. Temporaries that killed runs left in the directory
// go first: each one whose lock can be had, which no live run holds.
Result<FileHandle> make_image_file(Platform& platform, const std::string& path,
                                   std::span<const std::uint8_t> image, std::size_t zeros_from);

// True for a name make_image_file gives a temporary: never an image name.
bool is_image_temporary(std::string_view name);

}  // namespace velm
