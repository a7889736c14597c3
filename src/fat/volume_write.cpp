#include <algorithm>
#include <cerrno>

#include "fat/bytes.h"
#include "fat/cluster_choice.h"
#include "fat/names.h"
#include "fat/utf.h"
#include "fat/volume.h"

namespace velm::fat {

Result<std::span<const WriteStep>> Volume::write_file(const Lookup& at, std::uint32_t size,
                                                      std::span<const std::uint8_t> data,
                                                      const LocalTime& time) {
  if (!data.empty() && data.size() != size) {
    return fail(EINVAL);
  }
  Lookup now;
  const Result<Directory*> dir = current(at, now);
  if (!dir.ok()) {
    return fail(dir.error());
  }
  Status written;
  switch (now.kind()) {
    case Lookup::Kind::folder:
      return fail(EISDIR);
    case Lookup::Kind::file:
      written = replace(**dir, now, size, data, time);
      break;
    case Lookup::Kind::nothing:
      written = create(**dir, now, size, data, time);
      break;
  }
  if (!written.ok()) {
    return fail(written.error());
  }
  runs_of(data_clusters_, runs_);
  return std::span<const WriteStep>(runs_);
}

Status Volume::write_file(Folder folder, std::string_view name, std::uint32_t size,
                          std::span<const std::uint8_t> data, const LocalTime& time) {
  if (!data.empty() && data.size() != size) {
    return fail(EINVAL);
  }
  const Result<Lookup> at = look_up(folder, name);
  if (!at.ok()) {
    return fail(at.error());
  }
  return status_of(write_file(*at, size, data, time).error());
}

void Volume::set_long_name(std::string_view name) {
  if (short_form(name)) {
    long_name_.clear();
  } else {
    utf16_of(name, long_name_);
  }
}

Result<ShortForm> Volume::new_names(Directory& directory, std::string_view name) {
  long_name_.clear();
  if (const std::optional<ShortForm> short_only = short_form(name)) {
    return *short_only;
  }
  const std::optional<ShortName> alias = directory.make_alias(name);
  if (!alias) {
    return fail(ENOSPC);
  }
  utf16_of(name, long_name_);
  return ShortForm{.name = *alias};
}

Status Volume::allocate(const Directory& directory, std::uint32_t data_clusters,
                        std::uint32_t growth) {
  if (!choose_entry_clusters(fat_, data_clusters, growth, growth > 0 ? directory.last_cluster() : 0,
                             data_clusters_, growth_clusters_)) {
    return fail(ENOSPC);
  }
  // Chained now, so that the next allocation goes on after the data.
  fat_.link(growth_clusters_);
  return {};
}

void Volume::grow(Directory& directory) {
  // The new clusters are zeros on the disk before the link shows them; the
  // new entries go into them only after it.
  for (const std::uint32_t c : growth_clusters_) {
    const auto at = image_.begin() + static_cast<std::ptrdiff_t>(layout_.cluster_offset(c));
    std::fill(at, at + cluster_bytes(), 0);
    log_.add(layout_.cluster_offset(c), cluster_bytes(), StepKind::zeros);
  }
  fat_.link_on(directory.last_cluster(), growth_clusters_, data_clusters_, log_);
  directory.grow(growth_clusters_);
}

void Volume::fill_entry(entry::Bytes bytes, const ShortForm& form, std::uint8_t attributes,
                        std::uint32_t start, std::uint32_t size, const LocalTime& time) {
  std::fill(bytes.begin(), bytes.end(), 0);
  std::copy(form.name.begin(), form.name.end(), bytes.begin());
  bytes[entry::attributes] = attributes;
  const FatStamp stamp = fat_stamp(time);
  bytes[entry::creation_hundredths] = stamp.hundredths;
  put16(bytes, entry::creation_time, stamp.time);
  put16(bytes, entry::creation_date, stamp.date);
  put16(bytes, entry::write_time, stamp.time);
  put16(bytes, entry::write_date, stamp.date);
  put16(bytes, entry::access_date, stamp.date);
  put16(bytes, entry::first_cluster, static_cast<std::uint16_t>(start));
  put32(bytes, entry::size, size);
}

void Volume::add_entry(Directory& directory, std::uint32_t first, std::string_view name,
                       const ShortForm& form, std::uint8_t attributes, std::uint32_t start,
                       std::uint32_t size, const LocalTime& time, WriteLog& log) {
  // The long entries stand before the short one: a name of 14 units has two, so its short entry
  // goes to first + 2.
  const auto long_entries = static_cast<std::uint32_t>(entry::long_entries_for(long_name_.size()));
  fill_entry(directory.bytes(first + long_entries), form, attributes, start, size, time);
  long_name_key(name, long_key_);
  directory.add(first, long_name_, long_key_, log);
}

Status Volume::create(Directory& directory, const Lookup& at, std::uint32_t size,
                      std::span<const std::uint8_t> data, const LocalTime& time) {
  if (!at.placement_) {
    return fail(ENOSPC);
  }
  const Result<ShortForm> form = new_names(directory, at.name());
  if (!form.ok()) {
    return fail(form.error());
  }
  if (Status found = allocate(directory, layout_.clusters_for(size), at.placement_->growth);
      !found.ok()) {
    return found;
  }

  if (!data.empty()) {
    put_data(data_clusters_, 0, data);
  }
  fat_.link(data_clusters_);
  const std::uint32_t start = data_clusters_.empty() ? 0 : data_clusters_.front();
  if (growth_clusters_.empty()) {
    fat_.record(data_clusters_, log_);
  } else {
    grow(directory);
  }
  add_entry(directory, at.placement_->first, at.name(), *form, entry::archive, start, size, time,
            log_);
  return {};
}

Status Volume::replace(Directory& directory, const Lookup& file, std::uint32_t size,
                       std::span<const std::uint8_t> data, const LocalTime& time) {
  if (file.protected_file()) {
    return fail(EACCES);
  }
  // The new clusters share no FAT byte with the old ones: those bytes are
  // written before the entry switches, the old ones after.
  const std::vector<std::uint32_t> old = fat_.chain(file.start_);
  std::vector<bool> keep_apart(first_cluster + layout_.clusters);
  for (const std::uint32_t c : old) {
    keep_apart[c] = true;
  }
  growth_clusters_.clear();
  // The old chain is still in use here, so a replace needs room for both copies at once.
  if (!fat_.find_free(layout_.clusters_for(size), data_clusters_, keep_apart)) {
    data_clusters_.clear();
    return fail(ENOSPC);
  }

  if (!data.empty()) {
    put_data(data_clusters_, 0, data);
  }
  fat_.link(data_clusters_);
  fat_.record(data_clusters_, log_);

  const entry::Bytes bytes = directory.bytes(file.run_.slot);
  mark_written(bytes, time);
  put16(bytes, entry::first_cluster,
        data_clusters_.empty() ? 0 : static_cast<std::uint16_t>(data_clusters_.front()));
  put32(bytes, entry::size, size);
  directory.log(file.run_.slot, 1, log_);
  directory.mark_changed();

  // Freed only after the entry is logged with its new start; earlier, a cut would leave the entry
  // pointing at free clusters.
  for (const std::uint32_t c : old) {
    fat_.set(c, free_cluster);
  }
  fat_.record(old, log_);
  return {};
}

}  // namespace velm::fat
