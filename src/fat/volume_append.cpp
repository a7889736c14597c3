#include <cerrno>
#include <limits>

#include "fat/bytes.h"
#include "fat/volume.h"

namespace velm::fat {

Result<AppendUndo> Volume::append(std::string_view name, std::span<const std::uint8_t> bytes,
                                  const LocalTime& time) {
  const Result<FileEntry> found = find_file(name);
  if (!found.ok()) {
    if (found.error() != ENOENT) {
      return fail(found.error());
    }
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
      return fail(EFBIG);
    }
    const Status created = create(name, static_cast<std::uint32_t>(bytes.size()), bytes, time);
    if (!created.ok()) {
      return fail(created.error());
    }
    return AppendUndo{.created = true};
  }
  const FileEntry& file = *found;
  if (const Status allowed = writable(file); !allowed.ok()) {
    return fail(allowed.error());
  }
  if (bytes.size() > std::numeric_limits<std::uint32_t>::max() - file.size) {
    return fail(EFBIG);
  }
  const std::uint32_t size = file.size + static_cast<std::uint32_t>(bytes.size());
  const std::vector<std::uint32_t> chain = fat_.chain(file.start);
  if (chain.size() != layout_.clusters_for(file.size)) {
    return fail(EIO);
  }
  const std::optional<std::vector<std::uint32_t>> fresh =
      fat_.find_free(layout_.clusters_for(size) - static_cast<std::uint32_t>(chain.size()), {},
                     chain.empty() ? 0 : chain.back());
  if (!fresh) {
    return fail(ENOSPC);
  }
  const entry::Bytes entry_bytes = root_.bytes(file.entries.slot);
  const AppendUndo undo{.previous_size = file.size,
                        .previous_date = get16(entry_bytes, entry::write_date),
                        .previous_time = get16(entry_bytes, entry::write_time),
                        .previous_access_date = get16(entry_bytes, entry::access_date),
                        .previous_attributes = entry_bytes[entry::attributes]};
  if (bytes.empty()) {
    return undo;
  }

  const std::uint32_t used_in_last = file.size % cluster_bytes();
  if (used_in_last != 0) {
    std::vector<std::uint32_t> targets = {chain.back()};
    targets.insert(targets.end(), fresh->begin(), fresh->end());
    put_data(targets, used_in_last, bytes);
  } else {
    put_data(*fresh, 0, bytes);
  }
  fat_.link(*fresh);
  if (!chain.empty() && !fresh->empty()) {
    // The new clusters are in the FAT before the file's chain reaches them.
    // The pair of entries that holds the link is written with it.
    std::vector<std::uint32_t> apart;
    for (const std::uint32_t c : *fresh) {
      if (c / 2 != chain.back() / 2) {
        apart.push_back(c);
      }
    }
    fat_.record(apart, log_);
    fat_.set(chain.back(), static_cast<std::uint16_t>(fresh->front()));
    fat_.record(std::span(&chain.back(), 1), log_);
  } else {
    fat_.record(*fresh, log_);
  }

  mark_written(entry_bytes, time);
  if (chain.empty() && !fresh->empty()) {
    put16(entry_bytes, entry::first_cluster, static_cast<std::uint16_t>(fresh->front()));
  }
  put32(entry_bytes, entry::size, size);
  log_entries(file.entries.slot, 1);
  return undo;
}

Status Volume::take_back(std::string_view name, const AppendUndo& undo) {
  const Result<FileEntry> found = find_file(name);
  if (!found.ok()) {
    return fail(found.error());
  }
  if (undo.created) {
    remove(*found);
    return {};
  }
  return cut_back(*found, undo);
}

Status Volume::cut_back(const FileEntry& file, const AppendUndo& undo) {
  if (undo.previous_size > file.size) {
    return fail(EINVAL);
  }
  // The entry shrinks first; until the FAT follows, the chain is longer
  // than the file, which fsck.fat cuts to the file's size.
  const entry::Bytes bytes = root_.bytes(file.entries.slot);
  put16(bytes, entry::write_date, undo.previous_date);
  put16(bytes, entry::write_time, undo.previous_time);
  put16(bytes, entry::access_date, undo.previous_access_date);
  bytes[entry::attributes] = undo.previous_attributes;
  put32(bytes, entry::size, undo.previous_size);
  const std::uint32_t keep = layout_.clusters_for(undo.previous_size);
  if (keep == 0) {
    put16(bytes, entry::first_cluster, 0);
  }
  log_entries(file.entries.slot, 1);

  const std::vector<std::uint32_t> chain = fat_.chain(file.start);
  if (keep >= chain.size()) {
    return {};
  }
  if (keep > 0) {
    fat_.set(chain[keep - 1], end_of_chain);
  }
  for (std::size_t i = keep; i < chain.size(); ++i) {
    fat_.set(chain[i], free_cluster);
  }
  fat_.record(std::span(chain).subspan(keep == 0 ? 0 : keep - 1), log_);
  return {};
}

}  // namespace velm::fat
