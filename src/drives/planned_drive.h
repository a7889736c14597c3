// The drive of a dry run: every disk a blank floppy of the run's format,
// planned as counts and runs (PlannedDisk) by the same rules as an image,
// nothing read or written.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "drives/drive.h"
#include "drives/image_name.h"
#include "fat/counted_volume.h"

namespace velm {

class PlannedDrive : public Drive {
 public:
  // Each disk a blank floppy of the format, with `label` when one is given.
  explicit PlannedDrive(unsigned format_kb, const std::optional<ImageName>& label = std::nullopt);

  DiskArrival arrival(std::int64_t number) override;
  Result<std::unique_ptr<Disk>> load(std::int64_t number, const FolderChart& chart) override;
  // A planned copy copies nothing: there is nothing to tell.
  void report_copies_to(CopyProgress&) override {}
  std::string mapping() override { return {}; }

 private:
  unsigned format_kb_;
  std::optional<ImageName> label_;
  // A blank disk of the format, which each disk begins as, without and with the label (which
  // takes a root entry, whatever number fills it).
  fat::CountedVolume unlabelled_;
  std::optional<fat::CountedVolume> labelled_;
};

}  // namespace velm
