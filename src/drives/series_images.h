// The images of a numbered series that are there: what a restore reads and
// what a continued run goes on from.
#pragma once

#include <cstdint>
#include <vector>

#include "drives/image_name.h"
#include "os/platform.h"

namespace velm {

// The numbers of the series' images that exist as regular files (links followed), in order;
// none for one image.
std::vector<std::int64_t> existing_series_images(Files& files, const ImageName& series);

}  // namespace velm
