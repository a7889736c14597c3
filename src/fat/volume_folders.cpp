#include <algorithm>
#include <cerrno>

#include "fat/bytes.h"
#include "fat/names.h"
#include "fat/volume.h"

namespace velm::fat {
namespace {

constexpr char dot_name[] = ".          ";
constexpr char dot_dot_name[] = "..         ";

// One part of a path and where the next begins (past the end after the last).
struct PathPart {
  std::string_view name;
  std::size_t next = 0;
};

PathPart part_at(std::string_view path, std::size_t from) {
  const std::size_t slash = std::min(path.find('/', from), path.size());
  return {path.substr(from, slash - from), slash + 1};
}

}  // namespace

Result<Folder> Volume::make_folder(const Lookup& at, const LocalTime& time) {
  const Result<Directory*> dir = current(at);
  if (!dir.ok()) {
    return fail(dir.error());
  }
  switch (at.kind()) {
    case Lookup::Kind::file:
      return fail(ENOTDIR);
    case Lookup::Kind::folder:
      if (!fat_.data_cluster(at.start_)) {
        return fail(EIO);
      }
      return folder_at(at.start_);
    case Lookup::Kind::nothing:
      break;
  }
  return create_folder(**dir, at, time);
}

Result<Folder> Volume::make_folder(std::string_view path, const LocalTime& time) {
  Folder folder;
  if (path.empty()) {
    return folder;
  }
  // The folders that are there already.
  std::size_t from = 0;
  Result<Lookup> at = fail(ENOENT);
  for (;;) {
    const PathPart part = part_at(path, from);
    at = look_up(folder, part.name);
    if (!at.ok()) {
      return fail(at.error());
    }
    if (at->kind() == Lookup::Kind::nothing) {
      break;
    }
    const Result<Folder> found = make_folder(*at, time);
    if (!found.ok()) {
      return found;
    }
    folder = *found;
    if (part.next > path.size()) {
      return folder;
    }
    from = part.next;
  }
  // The clusters that the missing ones take, counted before any is made:
  // each its own, and what its parent grows by for its entries.
  const std::optional<std::uint32_t> growth = at->growth();
  if (!growth) {
    return fail(ENOSPC);
  }
  const std::uint32_t per_cluster = directory(folder).entries_per_cluster();
  std::uint64_t needed = 1 + std::uint64_t{*growth};
  for (PathPart part = part_at(path, from); part.next <= path.size();) {
    part = part_at(path, part.next);
    if (const Status valid = check_name(part.name); !valid.ok()) {
      return fail(valid.error());
    }
    needed +=
        1 + clusters_beyond(entries_for_name(part.name), per_cluster - dot_entries, per_cluster);
  }
  if (needed > free_clusters()) {
    return fail(ENOSPC);
  }
  for (;;) {
    const Result<Folder> made = create_folder(directory(folder), *at, time);
    if (!made.ok()) {
      return made;
    }
    folder = *made;
    const PathPart part = part_at(path, from);
    if (part.next > path.size()) {
      return folder;
    }
    from = part.next;
    at = look_up(folder, part_at(path, from).name);
    if (!at.ok()) {
      return fail(at.error());
    }
  }
}

Result<Folder> Volume::create_folder(Directory& parent, const Lookup& at, const LocalTime& time) {
  if (!at.placement_) {
    return fail(ENOSPC);
  }
  const Result<ShortForm> form = new_names(parent, at);
  if (!form.ok()) {
    return fail(form.error());
  }
  if (Status found = allocate(parent, 1, at.placement_->growth); !found.ok()) {
    return fail(found.error());
  }
  const std::uint32_t cluster = data_clusters_.front();

  // Its cluster: '.' and '..' as the folder's own entry, then zeros.
  const std::size_t offset = layout_.cluster_offset(cluster);
  const auto contents = image_.subspan(offset, cluster_bytes());
  std::fill(contents.begin(), contents.end(), 0);
  const struct {
    const char* name;
    std::uint32_t cluster;
  } dots[] = {{dot_name, cluster}, {dot_dot_name, parent.first_cluster()}};
  for (std::size_t i = 0; i < std::size(dots); ++i) {
    const entry::Bytes bytes(contents.subspan(i * directory_entry_bytes, directory_entry_bytes));
    ShortForm dot;
    std::copy_n(dots[i].name, short_name_length, dot.name.begin());
    fill_entry(bytes, dot, entry::directory, dots[i].cluster, 0, time);
  }
  log_.add(offset, cluster_bytes(), StepKind::data);

  fat_.link(data_clusters_);
  if (growth_clusters_.empty()) {
    fat_.record(data_clusters_, log_);
  } else {
    grow(parent);
  }
  add_entry(parent, at, *form, entry::directory, cluster, 0, time);
  return folder_at(cluster);
}

}  // namespace velm::fat
