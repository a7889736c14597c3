// A filled disk read back (--verify): each copy compared with its source;
// one that reads back different is taken off with its lines.
#include "fill/copy_check.h"
#include "fill/disk_fill.h"

namespace velm {

void DiskFill::verify_copies(Room& room) {
  bool taken_off = false;
  for (std::size_t i = 0; i < copies_.size(); ++i) {
    auto& [row, place] = copies_[i];
    const std::string path = sources_.source_path(row);
    const std::string source = sources_.shown_source(row);
    const std::string record = sources_.piece_record(row);
    const std::string name = sources_.log_name(row);
    const CopyCheck check =
        check_copy(*verify_files_, *disk_, place, sources_.source_file(row, path, record));
    if (check.kind == CopyCheck::same) {
      picker_.place(row);
      continue;
    }
    taken_off = true;
    if (const DiskOutcome off = disk_->take_off(place); !off.ok()) {
      report_.not_ready(letter_, drive_name_, off.error);
    }
    --filled_.copies;
    if (check.kind == CopyCheck::source_changed) {
      report_.changed_since_copied(source, name);
      picker_.place(row);
      ++counts_.failed_copies;
      continue;
    }
    // As a copy a blank disk refuses: the first file such a disk took fails for good, so that a
    // drive that never reads back as written cannot keep a run going.
    const bool for_good = i == 0 && disk_->facts().was_blank;
    report_.read_back_failed(source, name, check.kind == CopyCheck::unreadable ? check.error : 0,
                             for_good);
    ++counts_.unverified;
    if (for_good) {
      picker_.place(row);
      ++counts_.failed_copies;
    }
  }
  copies_.clear();
  if (taken_off) {
    if (const Result<Room> after = disk_->room()) {
      room.free_clusters = after->free_clusters;
    }
  }
}

}  // namespace velm
