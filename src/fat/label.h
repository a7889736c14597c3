// Volume labels of new images, written where and as mformat -v writes them.
#pragma once

#include <string_view>

#include "fat/short_name.h"
#include "result/result.h"

namespace velm::fat {

// As a label is stored, in the boot sector and in its root entry: 11 bytes,
// padded with spaces.
using VolumeLabel = ShortName;

// The label of that text: 1 to 11 bytes, each an ASCII letter (small
// letters are made capitals), a digit, one of !#$%&'()-@^_`{}~ or a space
// (not the first); EINVAL for any other text.
Result<VolumeLabel> volume_label(std::string_view text);

}  // namespace velm::fat
