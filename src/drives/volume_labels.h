// Volume labels of the images a run makes (--label): a text with at most one
// number field, %d or %0Nd, that the disk's number fills.
#pragma once

#include <cstdint>
#include <string_view>

#include "drives/image_name.h"
#include "result/result.h"

namespace velm {

// The labels of that text: EINVAL when it has a percent sign that is
// neither %% nor one number field, or when FAT cannot hold it once formed
// (more than 11 bytes with %d as disk 999 and %0Nd as N digits, a character
// a label may not hold).
Result<ImageName> label_pattern(std::string_view text);

}  // namespace velm
