#include "support/disk_pair.h"

#include <cstring>
#include <utility>

#include "drives/fat_disk.h"
#include "drives/planned_disk.h"
#include "fat/blank_image.h"
#include "fat/counted_volume.h"
#include "fat/geometry.h"
#include "fat/label.h"

namespace velm::testing {

namespace {

std::string text_of(const Found& found) {
  return "{kind " + std::to_string(found.kind) + ", key " + std::to_string(found.key.folder) + ":" +
         std::to_string(found.key.entry) + ", id " + std::to_string(found.id) +
         (found.protected_file ? ", protected" : "") + "}";
}

std::string text_of(const Place& place) {
  std::string text = "folder " + std::to_string(place.folder) + " '" + place.name + "' chain [";
  for (const Found& found : place.chain) {
    text += text_of(found);
  }
  return text + "] target " + text_of(place.target);
}

std::string text_of(const DiskOutcome& outcome) {
  return "{kind " + std::to_string(outcome.kind) + ", error " + std::to_string(outcome.error) + "}";
}

std::string text_of(const FolderRoom& room) {
  return "{exists " + std::to_string(room.exists) + ", list " + std::to_string(room.has_list) +
         ", run " + std::to_string(room.longest_free_run) + ", end " +
         std::to_string(room.free_at_end) + ", per " + std::to_string(room.entries_per_cluster) +
         ", fixed " + std::to_string(room.fixed_size) + ", may grow by " +
         std::to_string(room.may_grow_by) + "}";
}

}  // namespace

DiskPair::DiskPair(unsigned format_kb, bool labelled, FolderChart chart)
    : chart_(std::move(chart)) {
  calls_ = std::to_string(format_kb) + " KB" + (labelled ? ", labelled" : "") + ", folders:";
  for (std::size_t folder = 1; folder < chart_.size(); ++folder) {
    // Appended piece by piece: GCC 12 at -O3 takes the chain of + for an overlapping copy.
    calls_.append(" ").append(std::to_string(folder)).append("='");
    calls_.append(chart_[folder].name)
        .append("' in ")
        .append(std::to_string(chart_[folder].parent));
  }
  calls_ += "\n";
  const fat::Geometry& geometry = *fat::floppy_format(format_kb);
  image_ = labelled ? fat::blank_image(geometry, 0, fat::volume_label("PLAN").value(), {})
                    : fat::blank_image(geometry, 0);
  planned_ =
      std::make_unique<PlannedDisk>(fat::CountedVolume(geometry, labelled), chart_, format_kb);
  fat_ = std::move(FatDisk::load(image_, chart_, FatMedium{}, format_kb).value());
}

DiskPair::~DiskPair() = default;

std::string DiskPair::outcomes(const char* call, const DiskOutcome& planned,
                               const DiskOutcome& fat) {
  outcome_ = fat;
  if (planned.kind != fat.kind || planned.error != fat.error) {
    return std::string(call) + ": planned " + text_of(planned) + ", FAT " + text_of(fat);
  }
  return {};
}

std::string DiskPair::rooms() {
  const Result<Room> planned = planned_->room();
  const Result<Room> fat = fat_->room();
  if (planned.ok() != fat.ok() || planned->free_clusters != fat->free_clusters ||
      planned->unit != fat->unit) {
    return "room: planned " + std::to_string(planned->free_clusters) + ", FAT " +
           std::to_string(fat->free_clusters);
  }
  if (planned_->facts().was_blank != fat_->facts().was_blank ||
      planned_->facts().of_run_format != fat_->facts().of_run_format) {
    return "facts differ";
  }
  for (std::uint32_t folder = 0; folder < chart_.size(); ++folder) {
    const FolderRoom a = planned_->folder_room(folder);
    const FolderRoom b = fat_->folder_room(folder);
    if (!(a == b)) {
      return "folder room " + std::to_string(folder) + ": planned " + text_of(a) + ", FAT " +
             text_of(b);
    }
  }
  return {};
}

std::string DiskPair::place(std::uint32_t folder, std::string_view name) {
  calls_ += "place " + std::to_string(folder) + " '" + std::string(name) + "'\n";
  planned_place_ = planned_->place(folder, name);
  fat_place_ = fat_->place(folder, name);
  if (const std::string a = text_of(planned_place_), b = text_of(fat_place_); a != b) {
    return "place: planned " + a + ", FAT " + b;
  }
  return rooms();
}

std::string DiskPair::make_folders() {
  calls_ += "make_folders\n";
  std::vector<std::uint32_t> planned_made;
  std::vector<std::uint32_t> fat_made;
  const DiskOutcome planned = planned_->make_folders(planned_place_, planned_made);
  const DiskOutcome fat = fat_->make_folders(fat_place_, fat_made);
  if (std::string differ = outcomes("make_folders", planned, fat); !differ.empty()) {
    return differ;
  }
  if (planned_made != fat_made) {
    return "make_folders: made differs";
  }
  if (const std::string a = text_of(planned_place_), b = text_of(fat_place_); a != b) {
    return "make_folders: planned " + a + ", FAT " + b;
  }
  return rooms();
}

std::string DiskPair::put_line(std::uint32_t folder, std::string_view entry) {
  calls_ += "put_line " + std::to_string(folder) + " '" + std::string(entry) + "'\n";
  const DiskOutcome planned = planned_->put_line(folder, entry);
  const DiskOutcome fat = fat_->put_line(folder, entry);
  if (std::string differ = outcomes("put_line", planned, fat); !differ.empty()) {
    return differ;
  }
  return rooms();
}

std::string DiskPair::take_back_line() {
  calls_ += "take_back_line\n";
  const DiskOutcome planned = planned_->take_back_line();
  const DiskOutcome fat = fat_->take_back_line();
  if (std::string differ = outcomes("take_back_line", planned, fat); !differ.empty()) {
    return differ;
  }
  return rooms();
}

std::string DiskPair::copy_in(std::uint64_t bytes, const std::string& record) {
  calls_ += "copy_in " + std::to_string(bytes) + (record.empty() ? "" : " '" + record + "'") + "\n";
  const std::string source = "/source";
  SourceFile file{.path = source, .bytes = bytes};
  if (!record.empty()) {
    file.bytes = bytes + 1;  // a piece: the whole file is larger
    file.piece_bytes = bytes;
    file.record = record;
  }
  int planned_landed = 0;
  int fat_landed = 0;
  const DiskOutcome planned = planned_->copy_in(planned_place_, file, [&] { ++planned_landed; });
  const DiskOutcome fat = fat_->copy_in(fat_place_, file, [&] { ++fat_landed; });
  if (std::string differ = outcomes("copy_in", planned, fat); !differ.empty()) {
    return differ;
  }
  if (planned_landed != (planned.ok() ? 1 : 0) || fat_landed != (fat.ok() ? 1 : 0)) {
    return "copy_in: landed " + std::to_string(planned_landed) + " planned, " +
           std::to_string(fat_landed) + " FAT";
  }
  if (const std::string a = text_of(planned_place_), b = text_of(fat_place_); a != b) {
    return "copy_in: planned " + a + ", FAT " + b;
  }
  return rooms();
}

}  // namespace velm::testing
