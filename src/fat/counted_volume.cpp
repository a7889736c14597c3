#include "fat/counted_volume.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include "fat/cluster_choice.h"
#include "fat/names.h"
#include "fat/short_name.h"

namespace velm::fat {

namespace {

// Takes [first, end) out of the runs of free entries.
void take_entries(std::vector<ClusterRun>& holes, std::uint32_t first, std::uint32_t end) {
  std::vector<ClusterRun> kept;
  kept.reserve(holes.size() + 1);
  for (const ClusterRun& hole : holes) {
    if (hole.end() <= first || hole.first >= end) {
      kept.push_back(hole);
      continue;
    }
    if (hole.first < first) {
      kept.push_back({hole.first, first - hole.first});
    }
    if (hole.end() > end) {
      kept.push_back({end, hole.end() - end});
    }
  }
  holes = std::move(kept);
}

// Adds [first, end) to the runs of free entries, joining those it touches.
void free_entries(std::vector<ClusterRun>& holes, std::uint32_t first, std::uint32_t end) {
  auto at = std::lower_bound(holes.begin(), holes.end(), first,
                             [](const ClusterRun& r, std::uint32_t c) { return r.first < c; });
  at = holes.insert(at, ClusterRun{first, end - first});
  if (at + 1 != holes.end() && at->end() == (at + 1)->first) {
    at->count += (at + 1)->count;
    holes.erase(at + 1);
  }
  if (at != holes.begin() && (at - 1)->end() == at->first) {
    (at - 1)->count += at->count;
    holes.erase(at);
  }
}

}  // namespace

std::uint32_t CountedVolume::Found::written_entry() const {
  if (kind != Kind::nothing) {
    return slot;
  }
  // The short entry ends the new entries.
  return placement ? placement->first + entries - 1 : no_entry;
}

CountedVolume::CountedVolume(const Geometry& geometry, bool labelled)
    : cluster_bytes_(geometry.sectors_per_cluster * sector_bytes),
      per_cluster_(cluster_bytes_ / directory_entry_bytes),
      format_kb_(geometry.kb),
      clusters_(geometry.clusters) {
  Folder root;
  root.is_root = true;
  root.slots = geometry.root_entries;
  root.end = labelled ? 1 : 0;  // the label's entry
  folders_.push_back(std::move(root));
}

std::uint32_t CountedVolume::start_cluster(FolderId id) const {
  const Folder& dir = folder(id);
  return dir.is_root ? 0 : dir.chain.front();
}

FolderRoom CountedVolume::room(FolderId id) const { return room_of(folder(id)); }

FolderRoom CountedVolume::room_of(const Folder& dir) const {
  FolderRoom room{.entries_per_cluster = per_cluster_, .root = dir.is_root};
  std::uint32_t before_end = 0;  // the free entries just before the end
  for (const ClusterRun& hole : dir.holes) {
    room.longest_run = std::max(room.longest_run, hole.count);
    if (hole.end() == dir.end) {
      before_end = hole.count;
    }
  }
  room.tail = before_end + (dir.slots - dir.end);
  room.longest_run = std::max(room.longest_run, room.tail);
  return room;
}

std::uint32_t CountedVolume::first_free_run(const Folder& dir, std::uint32_t count) const {
  for (const ClusterRun& hole : dir.holes) {
    if (hole.count >= count) {
      return hole.first;
    }
  }
  // The run that reaches the end goes on through the free entries after it.
  if (!dir.holes.empty() && dir.holes.back().end() == dir.end) {
    return dir.holes.back().first;
  }
  return dir.end;
}

std::optional<Placement> CountedVolume::place(const Folder& dir, std::uint32_t count) const {
  const FolderRoom now = room_of(dir);
  const std::optional<std::uint32_t> growth = now.growth(count, costs::growth_left(dir.slots));
  if (!growth) {
    return std::nullopt;
  }
  if (*growth == 0) {
    return Placement{.first = first_free_run(dir, count), .growth = 0};
  }
  return Placement{.first = dir.slots - now.tail, .growth = *growth};
}

Result<CountedVolume::Found> CountedVolume::look_up(FolderId id, std::string_view name) const {
  if (const Status valid = check_name(name); !valid.ok()) {
    return fail(valid.error());
  }
  long_name_key(name, long_key_);
  short_name_key(name, short_key_);
  const Folder& dir = folder(id);
  Found at;
  at.folder = id;
  at.entry_set = dir.entry_set;
  at.changes = dir.changes;
  // The file a lookup finds by its long name or its short one: of two, the one first in the folder.
  std::optional<std::uint32_t> file = dir.by_long_name.find(long_key_);
  if (const std::optional<std::uint32_t> by_short = dir.by_short_name.find(short_key_)) {
    if (!file || dir.files[*by_short].slot < dir.files[*file].slot) {
      file = by_short;
    }
  }
  if (file) {
    const File& found = dir.files[*file];
    at.kind = found.folder ? Found::Kind::folder : Found::Kind::file;
    at.file = *file;
    at.slot = found.slot;
    at.size = found.size;
    at.start = found.chain.empty() ? 0 : found.chain.front();
    return at;
  }
  at.entries = entries_for_name(name);
  at.placement = place(dir, at.entries);
  return at;
}

std::uint32_t CountedVolume::size_of(const Found& file) const {
  return folder(file.folder).files[file.file].size;
}

Status CountedVolume::current(const Found& at) const {
  const Folder& dir = folder(at.folder);
  if (dir.entry_set != at.entry_set) {
    return fail(ESTALE);
  }
  // Another entry changed in its place: what was found is as it was, unless it is the entry.
  if (dir.changes != at.changes && at.kind != Found::Kind::nothing) {
    const File& file = dir.files[at.file];
    if (file.size != at.size || (file.chain.empty() ? 0 : file.chain.front()) != at.start) {
      return fail(ESTALE);
    }
  }
  return {};
}

bool CountedVolume::short_name_taken(const Folder& dir, const std::string& text) const {
  // A long name that a lookup of the alias would find takes it too.
  long_name_key(text, long_key_);
  return dir.by_short_name.find(text) || dir.by_long_name.find(long_key_);
}

std::optional<ShortForm> CountedVolume::new_names(Folder& dir, std::string_view name,
                                                  bool& long_name) {
  long_name = false;
  if (const std::optional<ShortForm> short_only = short_form(name)) {
    return short_only;
  }
  const std::optional<ShortName> alias = short_alias(
      name, dir.alias_hints, [&](const std::string& text) { return short_name_taken(dir, text); });
  if (!alias) {
    return std::nullopt;
  }
  long_name = true;
  return ShortForm{.name = *alias};
}

bool CountedVolume::allocate(Folder& dir, std::uint32_t data, std::uint32_t growth) {
  if (!choose_entry_clusters(clusters_, data, growth, growth > 0 ? dir.chain.back() : 0, data_,
                             growth_)) {
    return false;
  }
  // As the volume links them: the folder's new clusters, then the data's chain.
  if (!growth_.empty()) {
    clusters_.take(growth_);
    dir.chain.extend(growth_);
    dir.slots += static_cast<std::uint32_t>(growth_.size()) * per_cluster_;
    ++dir.changes;
    ++dir.entry_set;
  }
  clusters_.take(data_);
  return true;
}

std::uint32_t CountedVolume::add(Folder& dir, const Found& at, std::string_view name,
                                 const ShortForm& form, bool long_name) {
  File file;
  file.first = at.placement->first;
  file.slot = file.first + at.entries - 1;
  take_entries(dir.holes, file.first, file.slot + 1);
  dir.end = std::max(dir.end, file.slot + 1);
  ++dir.changes;
  ++dir.entry_set;
  const auto index = static_cast<std::uint32_t>(dir.files.size());
  if (long_name) {
    long_name_key(name, long_key_);
    dir.by_long_name.insert(long_key_, index);
  }
  dir.by_short_name.insert(short_name_key(short_name_text(form.name)), index);
  dir.files.push_back(std::move(file));
  return index;
}

void CountedVolume::remove(Folder& dir, std::uint32_t index) {
  File& file = dir.files[index];
  file.removed = true;
  dir.by_long_name.erase_value(index);
  dir.by_short_name.erase_value(index);
  free_entries(dir.holes, file.first, file.slot + 1);
  // The folder is indexed anew: every hint is forgotten.
  dir.alias_hints.clear();
  ++dir.changes;
  ++dir.entry_set;
  clusters_.release(file.chain.clusters());
  file.chain = ClusterChain();
}

Result<CountedVolume::FolderId> CountedVolume::make_folder(const Found& at, std::string_view name) {
  if (const Status now = current(at); !now.ok()) {
    return fail(now.error());
  }
  switch (at.kind) {
    case Found::Kind::file:
      return fail(ENOTDIR);
    case Found::Kind::folder:
      return folder(at.folder).files[at.file].below;
    case Found::Kind::nothing:
      break;
  }
  if (!at.placement) {
    return fail(ENOSPC);
  }
  bool long_name = false;
  const std::optional<ShortForm> form = new_names(folder(at.folder), name, long_name);
  if (!form) {
    return fail(ENOSPC);
  }
  if (!allocate(folder(at.folder), new_folder_clusters(0, per_cluster_), at.placement->growth)) {
    return fail(ENOSPC);
  }
  Folder made;
  made.chain.extend(data_);
  made.slots = static_cast<std::uint32_t>(data_.size()) * per_cluster_;
  made.end = dot_entries;
  const auto id = static_cast<FolderId>(folders_.size());
  folders_.push_back(std::move(made));
  Folder& parent = folder(at.folder);
  File& entry = parent.files[add(parent, at, name, *form, long_name)];
  entry.folder = true;
  entry.below = id;
  return id;
}

Status CountedVolume::write_file(const Found& at, std::string_view name, std::uint32_t size) {
  if (const Status now = current(at); !now.ok()) {
    return now;
  }
  Folder& dir = folder(at.folder);
  switch (at.kind) {
    case Found::Kind::folder:
      return fail(EISDIR);
    case Found::Kind::file: {
      // The new clusters share no FAT byte with the old ones (as Volume::replace).
      File& file = dir.files[at.file];
      const std::vector<std::uint32_t> old = file.chain.clusters();
      std::vector<bool> keep_apart(first_cluster + clusters_.clusters());
      for (const std::uint32_t c : old) {
        keep_apart[c] = true;
      }
      if (!clusters_.find_free(clusters_for(size), data_, keep_apart)) {
        return fail(ENOSPC);
      }
      clusters_.take(data_);
      file.chain = ClusterChain();
      file.chain.extend(data_);
      file.size = size;
      clusters_.release(old);
      ++dir.changes;
      return {};
    }
    case Found::Kind::nothing:
      break;
  }
  if (!at.placement) {
    return fail(ENOSPC);
  }
  bool long_name = false;
  const std::optional<ShortForm> form = new_names(dir, name, long_name);
  if (!form) {
    return fail(ENOSPC);
  }
  if (!allocate(dir, clusters_for(size), at.placement->growth)) {
    return fail(ENOSPC);
  }
  File& file = dir.files[add(dir, at, name, *form, long_name)];
  file.chain.extend(data_);
  file.size = size;
  return {};
}

Result<AppendUndo> CountedVolume::append(FolderId id, std::string_view name, std::uint32_t bytes) {
  const Result<Found> found = look_up(id, name);
  if (!found.ok()) {
    return fail(found.error());
  }
  if (found->kind == Found::Kind::nothing) {
    if (const Status written = write_file(*found, name, bytes); !written.ok()) {
      return fail(written.error());
    }
    return AppendUndo{.created = true};
  }
  if (found->kind == Found::Kind::folder) {
    return fail(EISDIR);
  }
  Folder& dir = folder(id);
  File& file = dir.files[found->file];
  if (bytes > std::numeric_limits<std::uint32_t>::max() - file.size) {
    return fail(EFBIG);
  }
  const std::uint32_t size = file.size + bytes;
  std::vector<std::uint32_t> fresh;
  if (!clusters_.find_free(clusters_for(size) - file.chain.length(), fresh, {},
                           file.chain.empty() ? 0 : file.chain.back())) {
    return fail(ENOSPC);
  }
  const AppendUndo undo{.previous_size = file.size};
  if (bytes == 0) {
    return undo;
  }
  clusters_.take(fresh);
  file.chain.extend(fresh);
  file.size = size;
  ++dir.changes;
  return undo;
}

Status CountedVolume::take_back(FolderId id, std::string_view name, const AppendUndo& undo) {
  const Result<Found> found = look_up(id, name);
  if (!found.ok()) {
    return fail(found.error());
  }
  if (found->kind == Found::Kind::nothing) {
    return fail(ENOENT);
  }
  if (found->kind == Found::Kind::folder) {
    return fail(EISDIR);
  }
  Folder& dir = folder(id);
  if (undo.created) {
    remove(dir, found->file);
    return {};
  }
  File& file = dir.files[found->file];
  if (undo.previous_size > file.size) {
    return fail(EINVAL);
  }
  file.size = undo.previous_size;
  ++dir.changes;
  const std::uint32_t keep = clusters_for(undo.previous_size);
  if (keep >= file.chain.length()) {
    return {};
  }
  const std::vector<std::uint32_t> all = file.chain.clusters();
  file.chain.cut(keep);
  clusters_.release(std::span(all).subspan(keep));
  return {};
}

CountedVolume::Saved CountedVolume::save(const Found& file) const {
  return Saved{.clusters = clusters_,
               .folder = file.folder,
               .file = file.file,
               .entry = folder(file.folder).files[file.file]};
}

void CountedVolume::restore(const Saved& saved) {
  clusters_ = saved.clusters;
  clusters_.look_from_start();
  Folder& dir = folder(saved.folder);
  dir.files[saved.file] = saved.entry;
  ++dir.changes;
}

}  // namespace velm::fat
