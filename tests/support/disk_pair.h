// The two disks a plan may be made on, driven alike and every answer
// compared: a PlannedDisk (counts and runs) and a FatDisk over a blank image
// of the same format whose bytes go nowhere. Each call makes the same change
// on both and says what differed, in words ("" when nothing did): the
// outcome, the place and its keys, and after every change the room of the
// disk and of each folder of the chart. For the differential fuzz target
// and its test.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "drives/drive.h"

namespace velm::testing {

class DiskPair {
 public:
  // Both disks blank in the format (a label's entry in the root when `labelled`), their
  // folders those of `chart`.
  DiskPair(unsigned format_kb, bool labelled, FolderChart chart);
  ~DiskPair();
  DiskPair(const DiskPair&) = delete;
  DiskPair& operator=(const DiskPair&) = delete;

  const FolderChart& chart() const { return chart_; }
  // The outcome of the last change, alike on both disks.
  const DiskOutcome& outcome() const { return outcome_; }
  // The calls made so far, one a line, to say how a difference came about.
  const std::string& calls() const { return calls_; }

  // The name in the chart folder resolved on both: the place each disk keeps for the calls
  // that take one.
  std::string place(std::uint32_t folder, std::string_view name);
  // The folders of the place made.
  std::string make_folders();
  std::string put_line(std::uint32_t folder, std::string_view entry);
  // Takes the line put last back, as the disk loop does: right after the put, or after the
  // copy it was put for has failed.
  std::string take_back_line();
  // A file of `bytes` bytes copied to the place; with a `record`, as a piece of a file.
  std::string copy_in(std::uint64_t bytes, const std::string& record = "");

 private:
  // What differs now between the rooms of the disks and of each folder of the chart.
  std::string rooms();
  std::string outcomes(const char* call, const DiskOutcome& planned, const DiskOutcome& fat);

  FolderChart chart_;
  std::string calls_;
  std::vector<std::uint8_t> image_;
  std::unique_ptr<Disk> planned_;
  std::unique_ptr<Disk> fat_;
  Place planned_place_;
  Place fat_place_;
  DiskOutcome outcome_;
};

}  // namespace velm::testing
