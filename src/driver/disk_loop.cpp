#include "driver/disk_loop.h"

#include <limits>
#include <optional>
#include <string>

#include "names/full_name.h"
#include "names/paths.h"
#include "os/keys.h"
#include "packing/selection.h"

namespace velm {

namespace {

constexpr int exit_success = 0;
constexpr int exit_failure = 1;

std::int64_t free_clusters_of(const DiskRoom& room) {
  constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(room.free_clusters < most ? room.free_clusters : most);
}

// Prompts for a disk until a key other than ESC is read and the drive is
// ready: its room, or the exit code when the run stops at the prompt.
std::optional<DiskRoom> wait_for_disk(Drive& drive, std::int64_t disk_number, char letter,
                                      Platform& platform, Report& report) {
  for (;;) {
    report.asking_for_disk(letter);
    const int key = platform.read_key();
    if (key == key_none) {
      report.no_key();
      return std::nullopt;
    }
    if (key == key_escape) {
      report.stopped_by_user();
      return std::nullopt;
    }
    Result<DiskRoom> room = drive.load_disk(disk_number);
    if (room) {
      return *room;
    }
    report.not_ready(letter, drive.mapping(), room.error());
  }
}

struct Target {
  Status named;      // whether the name on the disk could be formed
  std::string name;  // the file's name on the disk
};

// The source's name on the disk: the base name and extension of its full
// name, or of the path word itself when no full name can be formed.
Target target_of(const std::string& working_directory, const std::string& source) {
  Result<std::string> full = full_name(working_directory, source);
  if (!full) {
    return {fail(full.error()), file_name_of(source)};
  }
  return {{}, file_name_of(*full)};
}

}  // namespace

int run_disk_loop(FileTable& table, Drive& drive, char letter, Platform& platform, Report& report) {
  const std::string working_directory = platform.current_directory();
  std::int64_t remaining = table.waiting;
  report.starting_copy(remaining);

  std::int64_t disk_number = 0;
  std::uint64_t total_unused = 0;
  std::uint64_t last_unused = 0;
  std::int64_t failed_copies = 0;
  bool disk_finished_before = false;

  do {
    ++disk_number;
    if (disk_finished_before) {
      report.disk_finished(last_unused, remaining);
      total_unused += last_unused;
      last_unused = 0;
    }

    const std::optional<DiskRoom> ready =
        wait_for_disk(drive, disk_number, letter, platform, report);
    if (!ready) {
      return exit_failure;
    }
    report.disk_ready(disk_number);
    Room room{packing_unit(ready->bytes_per_cluster), free_clusters_of(*ready), 0};

    while (const std::optional<std::size_t> row = select_next_file(table, room)) {
      const std::int64_t entry_length = table.descriptions[*row].description_length;
      if (entry_length != 0) {
        // Counted whether or not the append succeeds; a failed append loses
        // that entry only.
        room.description_bytes += entry_length;
        (void)drive.append_entry(table.descriptions[*row].description);
      }
      place_row(table, *row);
      remaining -= 1;
      const std::string& source = table.paths[*row];
      report.copying(source, letter);

      const Target target = target_of(working_directory, source);
      const Status copied = target.named ? drive.copy_in(source, target.name) : target.named;
      if (copied) {
        report.copied(target.name);
      } else {
        report.copy_failed(target.name, copied.error());
        ++failed_copies;
      }

      const Result<DiskRoom> after = drive.query_room();
      if (!after) {
        // Nothing more goes onto a disk that cannot be queried.
        report.not_ready(letter, drive.mapping(), after.error());
        break;
      }
      room.free_clusters = free_clusters_of(*after);
    }
    last_unused = unused_bytes(room);
    disk_finished_before = true;
    (void)drive.finish_disk();
  } while (remaining != 0);

  report.summary(last_unused, total_unused, failed_copies);
  return failed_copies == 0 ? exit_success : exit_failure;
}

}  // namespace velm
