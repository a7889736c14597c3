// Runs of the disk loop on the in-memory machine: the rows stored as its
// files and made the run's sources, its keys, the copy log open.
#pragma once

#include <deque>
#include <utility>
#include <vector>

#include "drives/mounted_drive.h"
#include "fill/disk_loop.h"
#include "support/fake_platform.h"
#include "support/file_rows.h"

namespace velm {

struct LoopRun {
  static constexpr const char* log_path = "/home/user/velm.log";

  // The rows stored as files and made the sources; the keys the run reads; the log open.
  void take(const std::vector<FileRow>& rows, std::deque<int> keys) {
    store_files(platform, rows);
    platform.keys = std::move(keys);
    sources = sources_of(rows);
    Result<OpenedLog> file = platform.open_log(log_path);
    if (file.ok()) {
      log = CopyLog(platform, std::move(*file), log_path);
    }
  }
  // The loop onto `drive`; its exit status.
  int run_onto(Drive& drive, char letter = 'A') {
    Report report(platform, log);
    return run_disk_loop(sources, drive, LoopSettings{letter, 1440}, platform, report);
  }
  // The loop over drive `letter` as a mounted drive.
  int run_mounted(char letter = 'A') {
    MountedDrive drive(platform, platform, letter);
    return run_onto(drive, letter);
  }

  FakePlatform platform;
  Sources sources;
  CopyLog log;
};

}  // namespace velm
