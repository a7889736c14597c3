// A FAT disk read back and taken from: a file's data as the image holds it,
// a file taken off with its lines, a line taken out of a list.
#include <cerrno>

#include "descriptions/list_file.h"
#include "descriptions/piece_records.h"
#include "drives/fat_disk.h"
#include "fat/names.h"

namespace velm {

Status FatDisk::read_back(Place& place, const PieceReader& read) {
  if (lost_ != 0) {
    return fail(lost_);
  }
  if (planned()) {
    return fail(EINVAL);  // a plan's disk holds no data
  }
  const std::optional<fat::Folder> holder = folder_of(place.folder);
  if (!holder) {
    return fail(ENOENT);
  }
  const Result<fat::Lookup> found = volume_->look_up(*holder, place.name);
  if (!found) {
    return fail(found.error());
  }
  if (found->kind() != fat::Lookup::Kind::file) {
    return fail(ENOENT);
  }
  return medium_.image->read_back(volume_->data_runs(*holder, place.name), found->size(), read);
}

DiskOutcome FatDisk::take_off(Place& place) {
  if (const std::optional<DiskOutcome> lost = loss()) {
    return *lost;
  }
  const std::optional<fat::Folder> holder = folder_of(place.folder);
  if (!holder) {
    return {};
  }
  const Result<fat::Lookup> found = volume_->look_up(*holder, place.name);
  if (!found || found->kind() != fat::Lookup::Kind::file) {
    return {};
  }
  lookup_.reset();
  // The file first: a line left alone by a cut-off run names nothing on the disk.
  if (const Status removed = volume_->remove_file(*holder, place.name); !removed) {
    return volume_outcome(removed.error());
  }
  if (const DiskOutcome written = write_back(); !written.ok()) {
    return written;
  }
  place.target = {.kind = Found::nothing, .key = place.target.key};
  for (const std::string_view list : {description_list_name, piece_list_name}) {
    if (const DiskOutcome out = take_out(*holder, list, place.name); !out.ok()) {
      return out;
    }
  }
  return {};
}

DiskOutcome FatDisk::take_line_off(std::uint32_t folder, std::string_view name, bool pieces) {
  if (const std::optional<DiskOutcome> lost = loss()) {
    return *lost;
  }
  const std::optional<fat::Folder> holder = folder_of(folder);
  if (!holder) {
    return {};
  }
  return take_out(*holder, pieces ? piece_list_name : description_list_name, name);
}

}  // namespace velm
