// The drive of a dry run: every disk a blank floppy of the run's format,
// simulated with the same FAT model as an image, nothing read or written.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "drives/drive.h"
#include "drives/image_name.h"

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
  std::vector<std::uint8_t> bytes_;  // the disk being planned
  // Boot sector, FATs and root of a blank floppy of the format, without and with the label
  // (empty without one): all a plan changes.
  std::vector<std::uint8_t> unlabelled_metadata_;
  std::vector<std::uint8_t> labelled_metadata_;
};

}  // namespace velm
