/*
 * Appends bytes to a file on a FAT volume and can undo that append afterwards. append() returns an
 * AppendUndo holding what the directory entry said before, or just a created mark, and take_back()
 * uses it to cut the file to its old size or to delete it. Both work on the FAT and the directory
 * together and record their changes in log_, in opposite orders: growing puts data and FAT before
 * the entry, shrinking puts the entry before the FAT.
 */
#include <cerrno>
#include <limits>

#include "fat/bytes.h"
#include "fat/volume.h"

namespace velm::fat {

Result<AppendUndo> Volume::append(Folder folder, std::string_view name,
                                  std::span<const std::uint8_t> bytes, const LocalTime& time) {
  const Result<Lookup> found = look_up(folder, name);
  if (!found.ok()) {
    return fail(found.error());
  }
  if (found->kind() == Lookup::Kind::nothing) {
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
      return fail(EFBIG);
    }
    const auto written = write_file(*found, static_cast<std::uint32_t>(bytes.size()), bytes, time);
    if (!written.ok()) {
      return fail(written.error());
    }
    return AppendUndo{.created = true};
  }
  if (found->kind() == Lookup::Kind::folder) {
    return fail(EISDIR);
  }
  const Lookup& file = *found;
  if (file.protected_file()) {
    return fail(EACCES);
  }
  // Compared by subtraction, so that the sum of the two sizes cannot wrap; the narrowing cast
  // below then loses nothing.
  if (bytes.size() > std::numeric_limits<std::uint32_t>::max() - file.size_) {
    return fail(EFBIG);
  }
  const std::uint32_t size = file.size_ + static_cast<std::uint32_t>(bytes.size());
  const std::vector<std::uint32_t> chain = fat_.chain(file.start_);
  // The subtraction and chain.back() below rely on the chain matching the size.
  if (chain.size() != layout_.clusters_for(file.size_)) {
    return fail(EIO);
  }
  std::vector<std::uint32_t> fresh;
  // With 512-byte clusters, 700 bytes growing to 2200 go from two clusters to five, so three are
  // sought. This is the last step that can fail, and it comes before any data is put.
  if (!fat_.find_free(layout_.clusters_for(size) - static_cast<std::uint32_t>(chain.size()), fresh,
                      {}, chain.empty() ? 0 : chain.back())) {
    return fail(ENOSPC);
  }
  Directory& dir = directory(folder);
  const entry::Bytes entry_bytes = dir.bytes(file.run_.slot);
  // Taken before mark_written() changes the entry.
  const AppendUndo undo{.previous_size = file.size_,
                        .previous_date = get16(entry_bytes, entry::write_date),
                        .previous_time = get16(entry_bytes, entry::write_time),
                        .previous_access_date = get16(entry_bytes, entry::access_date),
                        .previous_attributes = entry_bytes[entry::attributes]};
  if (bytes.empty()) {
    return undo;
  }

  // Nonzero implies a chain that is not empty, so chain.back() exists there. Zero means an empty
  // file or a full last cluster, and the data starts in a fresh one.
  const std::uint32_t used_in_last = file.size_ % cluster_bytes();
  if (used_in_last != 0) {
    std::vector<std::uint32_t> targets = {chain.back()};
    targets.insert(targets.end(), fresh.begin(), fresh.end());
    put_data(targets, used_in_last, bytes);
  } else {
    put_data(fresh, 0, bytes);
  }
  fat_.link(fresh);
  if (!chain.empty() && !fresh.empty()) {
    fat_.link_on(chain.back(), fresh, {}, log_);
  } else {
    fat_.record(fresh, log_);
  }

  mark_written(entry_bytes, time);
  // A file that was empty has no old tail to link from, so the entry itself must lead to the new
  // chain.
  if (chain.empty() && !fresh.empty()) {
    put16(entry_bytes, entry::first_cluster, static_cast<std::uint16_t>(fresh.front()));
  }
  put32(entry_bytes, entry::size, size);
  dir.log(file.run_.slot, 1, log_);
  dir.mark_changed();
  return undo;
}

Status Volume::take_back(Folder folder, std::string_view name, const AppendUndo& undo) {
  const Result<Lookup> found = find_file(folder, name);
  if (!found.ok()) {
    return fail(found.error());
  }
  Directory& dir = directory(folder);
  if (undo.created) {
    remove(dir, *found);
    return {};
  }
  return cut_back(dir, *found, undo);
}

Status Volume::cut_back(Directory& directory, const Lookup& file, const AppendUndo& undo) {
  // Equal sizes pass, as after an empty append.
  if (undo.previous_size > file.size_) {
    return fail(EINVAL);
  }
  // The entry shrinks first; until the FAT follows, the chain is longer
  // than the file, which fsck.fat cuts to the file's size.
  const entry::Bytes bytes = directory.bytes(file.run_.slot);
  put16(bytes, entry::write_date, undo.previous_date);
  put16(bytes, entry::write_time, undo.previous_time);
  put16(bytes, entry::access_date, undo.previous_access_date);
  bytes[entry::attributes] = undo.previous_attributes;
  put32(bytes, entry::size, undo.previous_size);
  const std::uint32_t keep = layout_.clusters_for(undo.previous_size);
  if (keep == 0) {
    put16(bytes, entry::first_cluster, 0);
  }
  directory.log(file.run_.slot, 1, log_);
  directory.mark_changed();

  // Followed from the start found at lookup, since the entry's first cluster may just have been
  // zeroed.
  const std::vector<std::uint32_t> chain = fat_.chain(file.start_);
  if (keep >= chain.size()) {
    return {};
  }
  if (keep > 0) {
    // Going from 2200 bytes back to 700 keeps two 512-byte clusters: chain[1] gets the end mark
    // and chain[2] to chain[4] become free.
    fat_.set(chain[keep - 1], end_of_chain);
  }
  for (std::size_t i = keep; i < chain.size(); ++i) {
    fat_.set(chain[i], free_cluster);
  }
  // Starts one before the freed clusters, to take in the new end mark.
  fat_.record(std::span(chain).subspan(keep == 0 ? 0 : keep - 1), log_);
  return {};
}

void Volume::remove(Directory& directory, const Lookup& file) {
  directory.remove(file.run_, log_);
  // The whole chain is collected before the first entry is freed, as freeing overwrites the links.
  const std::vector<std::uint32_t> chain = fat_.chain(file.start_);
  for (const std::uint32_t c : chain) {
    fat_.set(c, free_cluster);
  }
  fat_.record(chain, log_);
}

}  // namespace velm::fat
