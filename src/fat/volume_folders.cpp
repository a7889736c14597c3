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
  Lookup now;
  const Result<Directory*> dir = current(at, now);
  if (!dir.ok()) {
    return fail(dir.error());
  }
  switch (now.kind()) {
    case Lookup::Kind::file:
      return fail(ENOTDIR);
    case Lookup::Kind::folder:
      if (!fat_.data_cluster(now.start_)) {
        return fail(EIO);
      }
      return folder_at(now.start_);
    case Lookup::Kind::nothing:
      break;
  }
  return create_folders(**dir, now, {}, time);
}

Result<Folder> Volume::make_folder(std::string_view path, const LocalTime& time) {
  Folder folder;
  if (path.empty()) {
    return folder;
  }
  // The folders that are there already.
  PathPart part = part_at(path, 0);
  Result<Lookup> at = fail(ENOENT);
  for (;;) {
    at = look_up(folder, part.name);
    if (!at.ok()) {
      return fail(at.error());
    }
    if (at->kind() == Lookup::Kind::nothing) {
      break;
    }
    const Result<Folder> found = make_folder(*at, time);
    if (!found.ok() || part.next > path.size()) {
      return found;
    }
    folder = *found;
    part = part_at(path, part.next);
  }
  std::vector<std::string_view> below;
  while (part.next <= path.size()) {
    part = part_at(path, part.next);
    if (const Status valid = check_name(part.name); !valid.ok()) {
      return fail(valid.error());
    }
    below.push_back(part.name);
  }
  return create_folders(directory(folder), *at, below, time);
}

// The new folders are reached only through the entry of the first in
// `parent`, written last: everything below it may go to the disk as it is
// at the end, in any order before that entry.
Result<Folder> Volume::create_folders(Directory& parent, const Lookup& at,
                                      std::span<const std::string_view> below,
                                      const LocalTime& time) {
  if (!at.placement_) {
    return fail(ENOSPC);
  }
  const Result<ShortForm> top = new_names(parent, at.name());
  if (!top.ok()) {
    return fail(top.error());
  }
  // Each new folder takes the clusters that '.', '..' and the entries of
  // the one below it need.
  const std::uint32_t per_cluster = parent.entries_per_cluster();
  std::vector<std::uint32_t> sizes;
  for (std::size_t i = 0; i <= below.size(); ++i) {
    sizes.push_back(
        new_folder_clusters(i < below.size() ? entries_for_name(below[i]) : 0, per_cluster));
  }
  std::uint32_t total = 0;
  for (const std::uint32_t size : sizes) {
    total += size;
  }
  if (Status found = allocate(parent, total, at.placement_->growth); !found.ok()) {
    return fail(found.error());
  }

  std::vector<Folder> made;
  std::uint32_t above = parent.first_cluster();
  for (std::size_t i = 0, from = 0; i < sizes.size(); from += sizes[i], ++i) {
    const auto chain = std::span<const std::uint32_t>(data_clusters_).subspan(from, sizes[i]);
    for (const std::uint32_t c : chain) {
      const auto bytes = image_.subspan(layout_.cluster_offset(c), cluster_bytes());
      std::fill(bytes.begin(), bytes.end(), 0);
    }
    const auto first = image_.subspan(layout_.cluster_offset(chain.front()), cluster_bytes());
    const std::pair<const char*, std::uint32_t> dots[] = {{dot_name, chain.front()},
                                                          {dot_dot_name, above}};
    for (std::size_t d = 0; d < std::size(dots); ++d) {
      ShortForm dot;
      std::copy_n(dots[d].first, short_name_length, dot.name.begin());
      fill_entry(entry::Bytes(first.subspan(d * directory_entry_bytes, directory_entry_bytes)), dot,
                 entry::directory, dots[d].second, 0, time);
    }
    fat_.link(chain);
    made.push_back(add_folder(std::vector<std::uint32_t>(chain.begin(), chain.end())));
    above = chain.front();
  }
  // The entry of each folder in the one above it goes to the disk with the
  // clusters of that one.
  WriteLog with_the_clusters;
  with_the_clusters.turn_off();
  for (std::size_t i = 0; i < below.size(); ++i) {
    Directory& dir = directory(made[i]);
    // A folder that holds only '.' and '..' has the basis free, or ~1.
    const ShortForm form = new_names(dir, below[i]).value();
    add_entry(dir, dir.place(entries_for_name(below[i]))->first, below[i], form, entry::directory,
              directory(made[i + 1]).first_cluster(), 0, time, with_the_clusters);
  }
  for (const std::uint32_t c : data_clusters_) {
    log_.add(layout_.cluster_offset(c), cluster_bytes(), StepKind::data);
  }
  if (growth_clusters_.empty()) {
    fat_.record(data_clusters_, log_);
  } else {
    grow(parent);
  }
  set_long_name(at.name());
  add_entry(parent, at.placement_->first, at.name(), *top, entry::directory, data_clusters_.front(),
            0, time, log_);
  return made.back();
}

}  // namespace velm::fat
