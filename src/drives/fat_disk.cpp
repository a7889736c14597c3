#include "drives/fat_disk.h"

#include <algorithm>
#include <cerrno>

#include "descriptions/list_file.h"
#include "drives/folder_rooms.h"
#include "fat/layout.h"
#include "fat/names.h"

namespace velm {

namespace {

// The key of a name in a folder the disk lacks: it meets nothing this run put on the disk.
constexpr std::uint32_t no_disk_folder = 0xFFFF'FFFFu;

// The key's entry of what a lookup found, or of the file its write makes.
std::uint64_t entry_key(std::uint32_t entry) {
  return entry == fat::no_entry ? no_entry_key : entry;
}

}  // namespace

FatDisk::FatDisk(DiskFacts facts, std::span<std::uint8_t> bytes, const FolderChart& chart,
                 FatMedium medium, fat::Volume volume, std::size_t metadata_bytes)
    : Disk(facts),
      bytes_(bytes),
      chart_(chart),
      medium_(std::move(medium)),
      volume_(std::move(volume)),
      metadata_bytes_(metadata_bytes),
      folders_(),
      found_() {}

Result<std::unique_ptr<FatDisk>> FatDisk::load(std::span<std::uint8_t> bytes,
                                               const FolderChart& chart, FatMedium medium,
                                               unsigned run_format_kb, DiskFacts labels) {
  Result<fat::Volume> volume = fat::Volume::open(bytes);
  if (!volume) {
    return fail(volume.error());
  }
  const Result<fat::Layout> layout = fat::read_layout(bytes);
  if (!layout) {
    return fail(layout.error());
  }
  if (medium.image == nullptr) {
    volume->plan_only();
  } else {
    medium.image->rely_on_metadata(layout->data_offset());
  }
  DiskFacts facts = std::move(labels);
  facts.was_blank = !volume->root_has_files();
  facts.of_run_format = volume->format_kb() == run_format_kb;
  return std::unique_ptr<FatDisk>(new FatDisk(facts, bytes, chart, std::move(medium),
                                              std::move(*volume), layout->data_offset()));
}

std::optional<DiskOutcome> FatDisk::loss() const {
  if (lost_ != 0) {
    return DiskOutcome{.kind = DiskOutcome::disk_lost, .error = lost_};
  }
  return std::nullopt;
}

DiskOutcome FatDisk::lose(int error) {
  lost_ = error;
  return {.kind = DiskOutcome::disk_lost, .error = error};
}

DiskOutcome FatDisk::volume_outcome(int error) {
  return {.kind = error == ENOSPC ? DiskOutcome::no_room : DiskOutcome::failed, .error = error};
}

DiskOutcome FatDisk::write_back(bool stay_held) {
  std::vector<fat::WriteStep> steps = take_writes();
  if (planned() || (steps.empty() && !stay_held)) {
    return {};
  }
  // A file's data goes into clusters no chain reaches yet, or past its recorded end: before
  // anything else it is harmless, and what follows keeps its order, the metadata in one
  // stretch with the signals held.
  std::stable_partition(steps.begin(), steps.end(), [](const fat::WriteStep& step) {
    return step.kind == fat::StepKind::data;
  });
  if (const Status written = medium_.image->write_back(steps, stay_held); !written) {
    return lose(written.error());
  }
  return {};
}

std::vector<fat::WriteStep> FatDisk::take_writes() {
  std::vector<fat::WriteStep> steps = std::move(pending_);
  pending_.clear();
  const std::vector<fat::WriteStep> more = volume_->take_writes();
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

fat::LocalTime FatDisk::time_of(std::int64_t seconds) const {
  if (medium_.platform == nullptr) {
    return {};
  }
  const LocalTime local = medium_.platform->local_time(seconds);
  return {local.year, local.month, local.day, local.hour, local.minute, local.second};
}

Result<Room> FatDisk::room() {
  if (lost_ != 0) {
    return fail(lost_);
  }
  return disk_room(volume_->cluster_bytes(), volume_->free_clusters());
}

std::optional<fat::Folder> FatDisk::folder_of(std::uint32_t folder) {
  if (folder == root_folder) {
    return fat::Folder();
  }
  if (const auto known = folders_.find(folder); known != folders_.end()) {
    return known->second;
  }
  const std::optional<fat::Folder> parent = folder_of(chart_[folder].parent);
  if (!parent) {
    return std::nullopt;
  }
  const Result<fat::Lookup> found = volume_->look_up(*parent, chart_[folder].name);
  if (!found || found->kind() != fat::Lookup::Kind::folder) {
    return std::nullopt;
  }
  const Result<fat::Folder> opened = volume_->make_folder(*found, {});
  if (!opened) {
    return std::nullopt;
  }
  folders_[folder] = *opened;
  return *opened;
}

Found FatDisk::found_folder(std::uint32_t folder) {
  // A folder stays where it is while the disk is in the drive.
  if (const auto known = found_.find(folder); known != found_.end()) {
    return known->second;
  }
  const std::string& name = chart_[folder].name;
  const std::optional<fat::Folder> parent = folder_of(chart_[folder].parent);
  if (!parent) {
    return {.kind = Found::nothing, .key = {no_disk_folder, no_entry_key}};
  }
  const std::uint32_t holder = volume_->start_cluster(*parent);
  const Result<fat::Lookup> found = volume_->look_up(*parent, name);
  if (!found) {
    return {.kind = Found::nothing, .key = {holder, no_entry_key}};
  }
  Found result{.kind = Found::nothing, .key = {holder, entry_key(found->entry())}};
  if (found->kind() == fat::Lookup::Kind::file) {
    result.kind = Found::file;
  } else if (found->kind() == fat::Lookup::Kind::folder) {
    if (const std::optional<fat::Folder> below = folder_of(folder)) {
      result.kind = Found::folder;
      result.id = volume_->start_cluster(*below);
      found_[folder] = result;
    }
  }
  return result;
}

FolderRoom FatDisk::folder_room(std::uint32_t folder) {
  if (lost_ != 0) {
    return FolderRoom{};
  }
  const std::optional<fat::Folder> found = folder_of(folder);
  if (!found) {
    return FolderRoom{};
  }
  bool has_list = false;
  if (const auto list = lists_.find(list_key(*found, description_list_name));
      list != lists_.end()) {
    has_list = list->second.exists;
  } else {
    const Result<fat::Lookup> at = volume_->look_up(*found, description_list_name);
    has_list = at && at->kind() == fat::Lookup::Kind::file;
  }
  const fat::FolderRoom room = volume_->room(*found);
  return room_on_disk(room, has_list, volume_->entry_slots(*found));
}

Place FatDisk::place(std::uint32_t folder, std::string_view name) {
  Place place{
      .folder = folder, .name = std::string(name), .chain = {}, .target = {}, .ticket = ++ticket_};
  lookup_.reset();
  if (lost_ != 0) {
    return place;
  }
  for (const std::uint32_t at : chart_chain(chart_, folder)) {
    place.chain.push_back(found_folder(at));
  }
  if (name.empty()) {
    if (!place.chain.empty()) {
      place.target = place.chain.back();
    } else {
      place.target = {.kind = Found::folder, .key = {}, .id = 0};
    }
    return place;
  }
  const std::optional<fat::Folder> holder = folder_of(folder);
  if (!holder) {
    place.target.key = {no_disk_folder, no_entry_key};
    return place;
  }
  const std::uint32_t cluster = volume_->start_cluster(*holder);
  const Result<fat::Lookup> found = volume_->look_up(*holder, name);
  if (!found) {
    place.target.key = {cluster, no_entry_key};
    return place;
  }
  lookup_ = *found;
  place.target.key = {cluster, entry_key(found->entry())};
  switch (found->kind()) {
    case fat::Lookup::Kind::nothing:
      break;
    case fat::Lookup::Kind::file:
      place.target.kind = Found::file;
      place.target.protected_file = found->protected_file();
      break;
    case fat::Lookup::Kind::folder:
      place.target.kind = Found::folder;
      if (const Result<fat::Folder> below = volume_->make_folder(*found, {})) {
        place.target.id = volume_->start_cluster(*below);
      }
      break;
  }
  return place;
}

DiskOutcome FatDisk::make_folders(Place& place, std::vector<std::uint32_t>& made) {
  if (const std::optional<DiskOutcome> lost = loss()) {
    return *lost;
  }
  const std::vector<std::uint32_t> chain = chart_chain(chart_, place.folder);
  fat::Folder at;
  bool made_any = false;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const std::uint32_t folder = chain[i];
    if (const auto known = folders_.find(folder); known != folders_.end()) {
      at = known->second;
      continue;
    }
    const Result<fat::Lookup> found = volume_->look_up(at, chart_[folder].name);
    if (!found) {
      return {.kind = DiskOutcome::failed, .error = found.error()};
    }
    if (found->kind() == fat::Lookup::Kind::file) {
      return {.kind = DiskOutcome::failed, .error = ENOTDIR};
    }
    const std::uint32_t holder = volume_->start_cluster(at);
    const std::uint64_t key = entry_key(found->written_entry());
    const Result<fat::Folder> next = volume_->make_folder(*found, time_of(chart_[folder].modified));
    if (!next) {
      return volume_outcome(next.error());
    }
    folders_[folder] = *next;
    place.chain[i] = {
        .kind = Found::folder, .key = {holder, key}, .id = volume_->start_cluster(*next)};
    found_[folder] = place.chain[i];
    at = *next;
    if (found->kind() == fat::Lookup::Kind::nothing) {
      made.push_back(folder);
      made_any = true;
      // One folder a change, each written back before the next is made in it.
      if (const DiskOutcome written = write_back(); !written.ok()) {
        return written;
      }
    }
  }
  if (place.name.empty()) {
    if (!place.chain.empty()) {
      place.target = place.chain.back();
    }
  } else if (made_any) {
    // The holder is new: its name is found there now, the once it is looked up.
    const Result<fat::Lookup> found = volume_->look_up(at, place.name);
    lookup_ = found ? std::optional<fat::Lookup>(*found) : std::nullopt;
    place.target = {
        .kind = Found::nothing,
        .key = {volume_->start_cluster(at), found ? entry_key(found->entry()) : no_entry_key}};
  }
  return {};
}

FatDisk::Snapshot FatDisk::snapshot(fat::Folder folder) const {
  Snapshot saved;
  const auto save = [&](std::uint64_t offset, std::uint64_t length) {
    const auto from = bytes_.begin() + static_cast<std::ptrdiff_t>(offset);
    saved.push_back({offset, {from, from + static_cast<std::ptrdiff_t>(length)}});
  };
  // This range includes the root, which is why only other folders need their clusters saved below.
  save(0, metadata_bytes_);
  if (!folder.is_root()) {
    for (const fat::WriteStep& run : volume_->folder_runs(folder)) {
      save(run.offset, run.length);
    }
  }
  return saved;
}

FatDisk::Snapshot FatDisk::snapshot(fat::Folder folder, const fat::Lookup& at) const {
  Snapshot saved;
  const auto save = [&](std::uint64_t offset, std::uint64_t length) {
    const auto from = bytes_.begin() + static_cast<std::ptrdiff_t>(offset);
    saved.push_back({offset, {from, from + static_cast<std::ptrdiff_t>(length)}});
  };
  save(0, metadata_bytes_);
  for (const fat::WriteStep& run :
       volume_->entry_ranges(folder, at.first_changed_entry(), at.changed_entries())) {
    save(run.offset, run.length);
  }
  return saved;
}

void FatDisk::restore(const Snapshot& saved) {
  for (const Saved& part : saved) {
    std::copy(part.bytes.begin(), part.bytes.end(),
              bytes_.begin() + static_cast<std::ptrdiff_t>(part.offset));
  }
  // What was changed and not yet written stays to be written: a step is written from the
  // bytes as they are then, so that of a change put back writes the bytes it had.
  const std::vector<fat::WriteStep> unwritten = volume_->take_writes();
  pending_.insert(pending_.end(), unwritten.begin(), unwritten.end());
  // The volume keeps what it read of the FAT and the folders: it reads them again.
  volume_.reset();
  folders_.clear();
  found_.clear();
  lookup_.reset();
  ++ticket_;
  Result<fat::Volume> volume = fat::Volume::open(bytes_);
  if (!volume) {
    lost_ = volume.error();
    return;
  }
  volume_.emplace(std::move(*volume));
  if (planned()) {
    volume_->plan_only();
  }
}

Status FatDisk::finish() {
  if (planned()) {
    return {};
  }
  // A line put without its file (a copy that failed for good) is still in memory only.
  if (lost_ == 0) {
    if (const DiskOutcome written = write_back(); !written.ok()) {
      (void)medium_.image->close();
      return fail(written.error);
    }
  }
  return medium_.image->close();
}

Status FatDisk::discard() {
  if (planned()) {
    return {};
  }
  return medium_.image->remove_if_created();
}

}  // namespace velm
