#include "fat/volume.h"

#include <algorithm>
#include <cerrno>

#include "fat/bytes.h"
#include "fat/names.h"

namespace velm::fat {

Volume::Volume(std::span<std::uint8_t> image, const Layout& layout)
    : image_(image),
      layout_(layout),
      format_kb_(fat::format_kb(layout)),
      fat_(image, layout),
      root_(image, layout) {}

Result<Volume> Volume::open(std::span<std::uint8_t> image) {
  const Result<Layout> layout = read_layout(image);
  if (!layout.ok()) {
    return fail(layout.error());
  }
  return Volume(image, *layout);
}

std::optional<std::uint32_t> Volume::slot_of(std::string_view name) const {
  if (!check_name(name).ok()) {
    return std::nullopt;
  }
  const std::optional<RootFile> found = root_.find(name);
  if (!found) {
    return std::nullopt;
  }
  return found->slot;
}

Result<Volume::FileEntry> Volume::find_file(std::string_view name) const {
  if (const Status valid = check_name(name); !valid.ok()) {
    return fail(valid.error());
  }
  const std::optional<RootFile> found = root_.find(name);
  if (!found) {
    return fail(ENOENT);
  }
  const entry::ConstBytes bytes = root_.bytes(found->slot);
  if ((bytes[entry::attributes] & entry::directory) != 0) {
    return fail(EISDIR);
  }
  return FileEntry{.entries = *found,
                   .attributes = bytes[entry::attributes],
                   .start = get16(bytes, entry::first_cluster),
                   .size = get32(bytes, entry::size)};
}

Status Volume::writable(const FileEntry& file) {
  if ((file.attributes & entry::read_only) != 0) {
    return fail(EACCES);
  }
  return {};
}

void Volume::mark_written(entry::Bytes bytes, const LocalTime& time) {
  const FatStamp stamp = fat_stamp(time);
  bytes[entry::attributes] |= entry::archive;
  put16(bytes, entry::write_time, stamp.time);
  put16(bytes, entry::write_date, stamp.date);
  put16(bytes, entry::access_date, stamp.date);
}

Result<std::vector<std::uint8_t>> Volume::read_file(std::string_view name) const {
  const Result<FileEntry> file = find_file(name);
  if (!file.ok()) {
    return fail(file.error());
  }
  const std::vector<std::uint32_t> chain = fat_.chain(file->start);
  if (chain.size() < layout_.clusters_for(file->size)) {
    return fail(EIO);
  }
  std::vector<std::uint8_t> bytes(file->size);
  for (std::size_t at = 0, i = 0; at < bytes.size(); at += cluster_bytes(), ++i) {
    const std::size_t part = std::min<std::size_t>(cluster_bytes(), bytes.size() - at);
    const auto from =
        image_.begin() + static_cast<std::ptrdiff_t>(layout_.cluster_offset(chain[i]));
    std::copy_n(from, part, bytes.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return bytes;
}

Result<std::uint8_t> Volume::last_byte(std::string_view name) const {
  const Result<FileEntry> file = find_file(name);
  if (!file.ok()) {
    return fail(file.error());
  }
  if (file->size == 0) {
    return fail(ENODATA);
  }
  const std::vector<std::uint32_t> chain = fat_.chain(file->start);
  const std::uint32_t clusters = layout_.clusters_for(file->size);
  if (chain.size() < clusters) {
    return fail(EIO);
  }
  const std::uint32_t in_last = (file->size - 1) % cluster_bytes();
  return image_[layout_.cluster_offset(chain[clusters - 1]) + in_last];
}

std::vector<WriteStep> Volume::data_runs(std::string_view name) const {
  const Result<FileEntry> file = find_file(name);
  std::vector<WriteStep> runs;
  if (!file.ok() || file->start == 0) {
    return runs;
  }
  std::uint32_t previous = 0;
  for (const std::uint32_t cluster : fat_.chain(file->start)) {
    if (!runs.empty() && cluster == previous + 1) {
      runs.back().length += cluster_bytes();
    } else {
      runs.push_back({layout_.cluster_offset(cluster), cluster_bytes(), StepKind::data});
    }
    previous = cluster;
  }
  return runs;
}

void Volume::put_data(std::span<const std::uint32_t> clusters, std::uint32_t skip,
                      std::span<const std::uint8_t> data) {
  std::size_t done = 0;
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    const std::uint32_t from = i == 0 ? skip : 0;
    const std::size_t offset = layout_.cluster_offset(clusters[i]);
    const std::size_t part = std::min<std::size_t>(cluster_bytes() - from, data.size() - done);
    const auto at = image_.begin() + static_cast<std::ptrdiff_t>(offset + from);
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(done), part, at);
    std::fill(at + static_cast<std::ptrdiff_t>(part),
              image_.begin() + static_cast<std::ptrdiff_t>(offset + cluster_bytes()), 0);
    done += part;
    log_.add(offset + from, cluster_bytes() - from, StepKind::data);
  }
}

void Volume::log_entries(std::uint32_t first, std::uint32_t count) {
  log_.add(root_.offset(first), std::uint64_t{count} * directory_entry_bytes, StepKind::metadata);
}

void Volume::remove(const FileEntry& file) {
  // The short entry goes first: the long-name entries left for a moment
  // without it are what fsck.fat repairs without loss.
  root_.remove(file.entries);
  log_entries(file.entries.slot, 1);
  log_entries(file.entries.first, file.entries.slot - file.entries.first);
  const std::vector<std::uint32_t> chain = fat_.chain(file.start);
  for (const std::uint32_t c : chain) {
    fat_.set(c, free_cluster);
  }
  fat_.record(chain, log_);
}

}  // namespace velm::fat
