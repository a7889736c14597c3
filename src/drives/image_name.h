// Names of image files as a drive maps to them: one image, or a numbered
// series with one number field (%d, or %0Nd for N digits; %% is a percent
// sign).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "result/result.h"

namespace velm {

class ImageName {
 public:
  // EINVAL for a percent sign that is neither %% nor the one number field.
  static Result<ImageName> parse(std::string_view mapping);
  // One image of exactly that name.
  static ImageName single(std::string path);

  bool is_series() const { return series_; }
  // The digits of a %0Nd field; 0 for %d and for no field.
  unsigned width() const { return width_; }
  // The image of disk `number` (the one image, whatever the number).
  std::string path_for(std::int64_t number) const;
  // True when path_for gives path for a disk number from 1 on.
  bool gives(std::string_view path) const;
  // The disk number whose name path is; nullopt when the series gives no such name (or the
  // number is too large for one).
  std::optional<std::int64_t> number_of(std::string_view path) const;
  // A name that both give (for any disk numbers, reachable or not); nullopt when there is none.
  std::optional<std::string> shared_name(const ImageName& other) const;

 private:
  std::string before_;  // the name up to the field, %% already a percent sign
  std::string after_;   // the name after the field
  bool series_ = false;
  unsigned width_ = 0;  // digits of a %0Nd field
};

// True for a name ending in .img, .ima, .vfd, .flp or .dsk, in any letter case.
bool has_image_extension(std::string_view path);

}  // namespace velm
