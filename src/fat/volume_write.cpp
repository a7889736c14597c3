#include <algorithm>
#include <cerrno>

#include "fat/bytes.h"
#include "fat/names.h"
#include "fat/short_alias.h"
#include "fat/utf.h"
#include "fat/volume.h"

namespace velm::fat {

Status Volume::write_file(std::string_view name, std::uint32_t size,
                          std::span<const std::uint8_t> data, const LocalTime& time) {
  if (!data.empty() && data.size() != size) {
    return fail(EINVAL);
  }
  const Result<FileEntry> file = find_file(name);
  if (file.ok()) {
    return replace(*file, size, data, time);
  }
  if (file.error() != ENOENT) {
    return fail(file.error());
  }
  return create(name, size, data, time);
}

Status Volume::create(std::string_view name, std::uint32_t size, std::span<const std::uint8_t> data,
                      const LocalTime& time) {
  ShortForm form;
  std::u16string long_name;
  if (const std::optional<ShortForm> short_only = short_form(name)) {
    form = *short_only;
  } else {
    const std::optional<ShortName> alias =
        short_alias(name, [this](const std::string& text) { return root_.short_name_taken(text); });
    if (!alias) {
      return fail(ENOSPC);
    }
    form.name = *alias;
    long_name = encode_utf16(decode_utf8(name).value());
  }
  const std::uint32_t entries =
      1 + static_cast<std::uint32_t>(entry::long_entries_for(long_name.size()));
  const std::optional<std::uint32_t> first = root_.find_free(entries);
  const std::optional<std::vector<std::uint32_t>> clusters =
      fat_.find_free(layout_.clusters_for(size), {});
  if (!first || !clusters) {
    return fail(ENOSPC);
  }

  if (!data.empty()) {
    put_data(*clusters, 0, data);
  }
  fat_.link(*clusters);
  fat_.record(*clusters, log_);

  const std::uint32_t slot = *first + entries - 1;
  const entry::Bytes bytes = root_.bytes(slot);
  std::fill(bytes.begin(), bytes.end(), 0);
  std::copy(form.name.begin(), form.name.end(), bytes.begin());
  bytes[entry::case_bits] = form.case_bits;
  const FatStamp stamp = fat_stamp(time);
  bytes[entry::creation_hundredths] = stamp.hundredths;
  put16(bytes, entry::creation_time, stamp.time);
  put16(bytes, entry::creation_date, stamp.date);
  mark_written(bytes, time);
  put16(bytes, entry::first_cluster,
        clusters->empty() ? 0 : static_cast<std::uint16_t>(clusters->front()));
  put32(bytes, entry::size, size);
  log_entries(*first, root_.add(*first, long_name));
  return {};
}

Status Volume::replace(const FileEntry& file, std::uint32_t size,
                       std::span<const std::uint8_t> data, const LocalTime& time) {
  if (const Status allowed = writable(file); !allowed.ok()) {
    return allowed;
  }
  // The new clusters share no FAT byte with the old ones: those bytes are
  // written before the entry switches, the old ones after.
  const std::vector<std::uint32_t> old = fat_.chain(file.start);
  std::vector<bool> keep_apart(first_cluster + layout_.clusters);
  for (const std::uint32_t c : old) {
    keep_apart[c] = true;
  }
  const std::optional<std::vector<std::uint32_t>> clusters =
      fat_.find_free(layout_.clusters_for(size), keep_apart);
  if (!clusters) {
    return fail(ENOSPC);
  }

  if (!data.empty()) {
    put_data(*clusters, 0, data);
  }
  fat_.link(*clusters);
  fat_.record(*clusters, log_);

  const entry::Bytes bytes = root_.bytes(file.entries.slot);
  mark_written(bytes, time);
  put16(bytes, entry::first_cluster,
        clusters->empty() ? 0 : static_cast<std::uint16_t>(clusters->front()));
  put32(bytes, entry::size, size);
  log_entries(file.entries.slot, 1);

  for (const std::uint32_t c : old) {
    fat_.set(c, free_cluster);
  }
  fat_.record(old, log_);
  return {};
}

}  // namespace velm::fat
