#include "driver/disk_loop.h"

#include <limits>
#include <optional>
#include <string>

#include "driver/copy_log.h"
#include "packing/selection.h"
#include "platform/drives.h"
#include "platform/full_name.h"
#include "platform/paths.h"

namespace velm {

namespace {

constexpr int escape_key = 27;

std::int64_t free_clusters_of(const Allocation& allocation) {
  constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(
      allocation.available_clusters < most ? allocation.available_clusters : most);
}

void warn_not_ready(Platform& platform, char letter, int error) {
  platform.write_console(std::string("Warning: Drive ") + letter + ": not ready (" +
                         drive_mapping(platform, letter) + "). Error:" + std::to_string(error) +
                         "\n");
}

// Prompts for a disk until a key other than ESC is read and the drive can be
// queried. Returns the exit code when the run stops at the prompt.
std::optional<int> wait_for_disk(Platform& platform, char letter, Allocation& allocation) {
  for (;;) {
    platform.write_console(std::string("\nInsert a new disk in drive ") + letter +
                           ":\nPress ESC to STOP or any other key to continue ...\n");
    const int key = platform.read_key();
    if (key < 0) {
      platform.write_console("\nProgram stopped: no key could be read.\n");
      return 1;
    }
    if (key == escape_key) {
      platform.write_console("\nProgam stopped by user.\n");
      return 1;
    }
    allocation = query_drive(platform, letter);
    if (allocation.error == 0) {
      return std::nullopt;
    }
    warn_not_ready(platform, letter, allocation.error);
  }
}

struct CopyResult {
  int error = 0;
  std::string name;  // the file's name on the disk
};

// Copies the path word into the root of the target disk under the base name
// and extension of its full name.
CopyResult copy_to_disk(const RunState& run, Platform& platform, const std::string& source) {
  const FullName full = full_name(platform, source);
  if (full.error != 0) {
    return {full.error, file_name_of(source)};
  }
  CopyResult result{0, file_name_of(full.name)};
  const TargetPath target =
      resolve_target(platform, std::string(1, drive_letter(run)) + ":\\" + result.name);
  result.error = target.error != 0 ? target.error : platform.copy_file(source, target.path);
  return result;
}

}  // namespace

int run_disk_loop(RunState& run, Platform& platform) {
  const char letter = drive_letter(run);
  platform.write_console("Starting copy of " + std::to_string(run.remaining) + " file(s)\n");

  std::int64_t disk_number = 0;
  std::uint64_t total_unused = 0;
  std::int64_t last_pick = 0;
  std::int64_t failed_copies = 0;
  run.last_unused = 0;

  do {
    run.description_bytes = 0;
    ++disk_number;
    if (last_pick == -1) {
      platform.write_console("\nUnused space on disk ...: " + std::to_string(run.last_unused) +
                             "\n" + std::to_string(run.remaining) + " remaining file(s)\n");
      total_unused += run.last_unused;
      run.last_unused = 0;
    }

    Allocation allocation;
    if (const std::optional<int> code = wait_for_disk(platform, letter, allocation)) {
      return *code;
    }
    log_disk_header(run, platform, disk_number);
    const bool cluster_is_512 = allocation.bytes_per_cluster == 512;
    std::int64_t free_clusters = free_clusters_of(allocation);

    bool drive_lost = false;
    while (!drive_lost &&
           select_next_file(run, platform, cluster_is_512, free_clusters, last_pick)) {
      run.remaining -= 1;
      const std::string& source = path_word(run, last_pick);
      platform.write_console("Copying " + source + " on drive " + letter + ":\n");

      const CopyResult copy = copy_to_disk(run, platform, source);
      if (copy.error != 0) {
        platform.write_console("Warning: Copy Failed. Error:" + std::to_string(copy.error) + "\n");
        ++failed_copies;
      }
      log_copy(run, platform, copy.name, copy.error == 0);

      const Allocation after = query_drive(platform, letter);
      if (after.error != 0) {
        // Nothing more goes onto a disk that cannot be queried.
        warn_not_ready(platform, letter, after.error);
        run.last_unused = static_cast<std::uint64_t>(free_clusters) * unit_bytes(cluster_is_512);
        last_pick = -1;
        drive_lost = true;
      } else {
        free_clusters = free_clusters_of(after);
      }
    }
  } while (run.remaining != 0);

  std::string summary = "\nUnused space on disk ...: " + std::to_string(run.last_unused) + "\n\n";
  summary += failed_copies == 0
                 ? std::string("\nAll files copied.\n")
                 : "\nWarning: " + std::to_string(failed_copies) + " file(s) not copied.\n";
  summary += "Unused total space (except last disk).....: " + std::to_string(total_unused) + "\n";
  summary += "Unused total space .......................: " +
             std::to_string(total_unused + run.last_unused) + "\n";
  platform.write_console(summary);
  return failed_copies == 0 ? 0 : 1;
}

}  // namespace velm
