// The drive of a dry run that goes on from a numbered series: each image of
// the series that is there is planned as it is, read once and changed in
// memory only; every other disk is a blank floppy of the run's format.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drives/drive.h"
#include "drives/image_name.h"
#include "drives/planned_drive.h"
#include "os/platform.h"

namespace velm {

class ContinuedPlanDrive : public Drive {
 public:
  // The images of `series` there now are the ones planned as they are.
  ContinuedPlanDrive(Platform& platform, std::string mapping, ImageName series, unsigned format_kb,
                     const std::optional<ImageName>& label = std::nullopt);

  DiskArrival arrival(std::int64_t number) override;
  // An image there: its bytes as read the first time, cleared of what a run cut off left half
  // made, with every change planned on it since; errno when it cannot be read.
  Result<std::unique_ptr<Disk>> load(std::int64_t number, const FolderChart& chart) override;
  void report_copies_to(CopyProgress&) override {}
  std::string mapping() override { return mapping_; }

 private:
  Platform& platform_;
  std::string mapping_;
  ImageName series_;
  unsigned format_kb_;
  PlannedDrive blank_;
  std::vector<std::int64_t> existing_;
  std::map<std::int64_t, std::vector<std::uint8_t>> images_;  // the ones read
};

}  // namespace velm
