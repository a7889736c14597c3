// The volume label a new image of a run gets.
#pragma once

#include <cstdint>

#include "drives/image_name.h"
#include "fat/label.h"
#include "result/result.h"

namespace velm {

// The label of disk `number`; EINVAL when FAT cannot hold it.
Result<fat::VolumeLabel> label_of_disk(const ImageName& pattern, std::int64_t number);

}  // namespace velm
