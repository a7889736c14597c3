#include "drives/volume_labels.h"

#include "drives/disk_label.h"

namespace velm {

namespace {

// The disk number with the most digits a field is formed with: 999 for %d,
// N nines for %0Nd.
std::int64_t widest_number(const ImageName& pattern) {
  constexpr std::int64_t plain_widest = 999;
  if (pattern.width() == 0) {
    return plain_widest;
  }
  std::int64_t number = 0;
  for (unsigned digit = 0; digit < pattern.width(); ++digit) {
    number = number * 10 + 9;
  }
  return number;
}

}  // namespace

Result<ImageName> label_pattern(std::string_view text) {
  Result<ImageName> pattern = ImageName::parse(text);
  if (!pattern) {
    return pattern;
  }
  if (const Result<fat::VolumeLabel> widest = label_of_disk(*pattern, widest_number(*pattern));
      !widest) {
    return fail(widest.error());
  }
  return pattern;
}

Result<fat::VolumeLabel> label_of_disk(const ImageName& pattern, std::int64_t number) {
  return fat::volume_label(pattern.path_for(number));
}

}  // namespace velm
