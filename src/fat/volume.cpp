#include "fat/volume.h"

#include <algorithm>
#include <cerrno>

#include "fat/bytes.h"
#include "fat/names.h"

namespace velm::fat {

bool Lookup::protected_file() const {
  constexpr std::uint8_t never_written = entry::read_only | entry::hidden | entry::system;
  // A folder with these attributes doesn't count as protected.
  return kind_ == Kind::file && (attributes_ & never_written) != 0;
}

// The key doesn't say which folder it is from, so keys may be compared only within one folder.
std::string Lookup::key() const {
  // ':' is in no name, so a slot's key is never a name's.
  if (kind_ != Kind::nothing) {
    std::string key = std::to_string(run_.slot);
    key.insert(key.begin(), ':');
    return key;
  }
  return long_name_key(name_);
}

std::string Lookup::written_key() const {
  if (kind_ != Kind::nothing || !placement_) {
    return key();
  }
  // The short entry ends the new entries.
  std::string key = std::to_string(placement_->first + entries_ - 1);
  key.insert(key.begin(), ':');
  return key;
}

std::uint32_t Lookup::entry() const { return kind_ != Kind::nothing ? run_.slot : no_entry; }

std::uint32_t Lookup::written_entry() const {
  if (kind_ != Kind::nothing) {
    return run_.slot;
  }
  return placement_ ? placement_->first + entries_ - 1 : no_entry;
}

std::uint32_t Lookup::first_changed_entry() const {
  if (kind_ != Kind::nothing) {
    return run_.first;
  }
  return placement_ ? placement_->first : 0;
}

std::uint32_t Lookup::changed_entries() const {
  if (kind_ != Kind::nothing) {
    return run_.slot - run_.first + 1;
  }
  return placement_ ? entries_ + 1 : 0;
}

std::optional<std::uint32_t> Lookup::growth() const {
  // Empty for a name that was found, too, since look_up() seeks a place only for a missing one.
  if (!placement_) {
    return std::nullopt;
  }
  return placement_->growth;
}

Volume::Volume(std::span<std::uint8_t> image, const Layout& layout)
    : image_(image), layout_(layout), format_kb_(fat::format_kb(layout)), fat_(image, layout) {
  // The root must come first: a default Folder has id 0 and is used as an index into directories_.
  directories_.emplace_back(image, layout);
}

Result<Volume> Volume::open(std::span<std::uint8_t> image) {
  const Result<Layout> layout = read_layout(image);
  if (!layout.ok()) {
    return fail(layout.error());
  }
  Volume volume(image, *layout);
  if (Status checked = volume.check(); !checked.ok()) {
    return fail(checked.error());
  }
  return volume;
}

Folder Volume::folder_at(std::uint32_t first) const {
  // The table holds the index plus one, so that 0 can mean a folder not loaded yet.
  if (!folder_of_cluster_.empty() && folder_of_cluster_[first] != 0) {
    return Folder(folder_of_cluster_[first] - 1);
  }
  return add_folder(fat_.chain(first));
}

// The chain must not be empty, as its first cluster is the folder's place in the table.
Folder Volume::add_folder(std::vector<std::uint32_t> chain) const {
  if (folder_of_cluster_.empty()) {
    // Indexed by cluster number itself, so the numbers below first_cluster have unused places.
    folder_of_cluster_.assign(first_cluster + layout_.clusters, 0);
  }
  // Taken before the chain is moved from in the next statement.
  const std::uint32_t first = chain.front();
  // A deque keeps references to its elements when one is added at the end, so a Directory& held by
  // a caller stays valid.
  directories_.emplace_back(image_, layout_, std::move(chain));
  folder_of_cluster_[first] = static_cast<std::uint32_t>(directories_.size());
  return Folder(folder_of_cluster_[first] - 1);
}

Result<Lookup> Volume::look_up(Folder folder, std::string_view name) const {
  if (!owns(folder)) {
    return fail(EINVAL);
  }
  const Directory& dir = directory(folder);
  for (const std::optional<Lookup>& known : remembered_) {
    if (known && known->folder_ == folder && known->changes_ == dir.changes() &&
        known->name_ == name) {
      return *known;
    }
  }
  if (const Status valid = check_name(name); !valid.ok()) {
    return fail(valid.error());
  }
  long_name_key(name, long_key_);
  short_name_key(name, short_key_);
  Lookup at;
  at.folder_ = folder;
  at.name_ = name;
  at.changes_ = dir.changes();
  at.entry_set_changes_ = dir.entry_set_changes();
  if (const std::optional<EntryRun> found = dir.find(long_key_, short_key_)) {
    const entry::ConstBytes bytes = dir.bytes(found->slot);
    at.attributes_ = bytes[entry::attributes];
    at.kind_ = (at.attributes_ & entry::directory) != 0 ? Lookup::Kind::folder : Lookup::Kind::file;
    at.run_ = *found;
    at.start_ = get16(bytes, entry::first_cluster);
    at.size_ = get32(bytes, entry::size);
    at.date_ = get16(bytes, entry::write_date);
    at.time_ = get16(bytes, entry::write_time);
  } else {
    at.entries_ = entries_for_name(name);
    at.placement_ = dir.place(at.entries_);
  }
  remembered_[next_remembered_] = at;
  next_remembered_ = (next_remembered_ + 1) % remembered_lookups;
  return at;
}

Result<Directory*> Volume::current(const Lookup& at, Lookup& now) const {
  if (!owns(at.folder_)) {
    return fail(EINVAL);
  }
  Directory& dir = directory(at.folder_);
  if (dir.entry_set_changes() != at.entry_set_changes_) {
    return fail(ESTALE);
  }
  // Another entry changed in its place: what was found is as it was, unless it is the entry.
  if (dir.changes() != at.changes_ && at.kind_ != Lookup::Kind::nothing) {
    const entry::ConstBytes bytes = dir.bytes(at.run_.slot);
    if (bytes[entry::attributes] != at.attributes_ ||
        get16(bytes, entry::first_cluster) != at.start_ || get32(bytes, entry::size) != at.size_) {
      return fail(ESTALE);
    }
  }
  now = at;
  now.changes_ = dir.changes();
  return &dir;
}

std::uint32_t Volume::start_cluster(Folder folder) const {
  return owns(folder) ? directory(folder).first_cluster() : 0;
}

Result<Folder> Volume::find_folder(std::string_view path) const {
  Folder folder;
  if (path.empty()) {
    return folder;
  }
  for (std::size_t from = 0;;) {
    // Without a further slash find() gives npos, which min() turns into the path's end, so the
    // last part runs through the same code. For "a/b" the parts end at 1 and 3, and 3 is the size.
    const std::size_t slash = std::min(path.find('/', from), path.size());
    const Result<Lookup> at = look_up(folder, path.substr(from, slash - from));
    if (!at.ok()) {
      return fail(at.error());
    }
    if (at->kind() != Lookup::Kind::folder) {
      return fail(at->kind() == Lookup::Kind::nothing ? ENOENT : ENOTDIR);
    }
    folder = folder_at(at->start_);
    if (slash == path.size()) {
      return folder;
    }
    from = slash + 1;
  }
}

FolderRoom Volume::room(Folder folder) const {
  return owns(folder) ? directory(folder).room() : FolderRoom{};
}

std::uint32_t Volume::entry_slots(Folder folder) const {
  return owns(folder) ? directory(folder).entries() : 0;
}

std::vector<WriteStep> Volume::entry_ranges(Folder folder, std::uint32_t first,
                                            std::uint32_t count) const {
  std::vector<WriteStep> ranges;
  if (!owns(folder) || count == 0) {
    return ranges;
  }
  const Directory& found = directory(folder);
  if (found.is_root()) {
    return ranges;
  }
  const std::uint32_t per_cluster = found.entries_per_cluster();
  const auto clusters = static_cast<std::uint32_t>(found.clusters().size());
  for (std::uint32_t at = first / per_cluster;
       at <= (first + count - 1) / per_cluster && at < clusters; ++at) {
    ranges.push_back(
        {layout_.cluster_offset(found.clusters()[at]), cluster_bytes(), StepKind::metadata});
  }
  return ranges;
}

std::vector<WriteStep> Volume::folder_runs(Folder folder) const {
  std::vector<WriteStep> runs;
  if (!owns(folder)) {
    return runs;
  }
  const Directory& found = directory(folder);
  // The root lies in a fixed area and has no cluster chain to turn into runs.
  if (found.is_root()) {
    runs.push_back({layout_.root_offset(),
                    std::uint64_t{layout_.root_entries} * directory_entry_bytes,
                    StepKind::metadata});
    return runs;
  }
  runs_of(found.clusters(), runs);
  return runs;
}

Result<Lookup> Volume::find_file(Folder folder, std::string_view name) const {
  Result<Lookup> at = look_up(folder, name);
  if (!at.ok()) {
    return at;
  }
  if (at->kind() == Lookup::Kind::nothing) {
    return fail(ENOENT);
  }
  if (at->kind() == Lookup::Kind::folder) {
    return fail(EISDIR);
  }
  return at;
}

std::optional<std::uint32_t> Volume::slot_of(std::string_view name) const {
  const Result<Lookup> at = look_up(Folder(), name);
  // A bad name counts as not found. A folder's name does give its slot, as only Kind::nothing is
  // turned away.
  if (!at.ok() || at->kind() == Lookup::Kind::nothing) {
    return std::nullopt;
  }
  return at->run_.slot;
}

void Volume::mark_written(entry::Bytes bytes, const LocalTime& time) {
  const FatStamp stamp = fat_stamp(time);
  bytes[entry::attributes] |= entry::archive;
  put16(bytes, entry::write_time, stamp.time);
  put16(bytes, entry::write_date, stamp.date);
  put16(bytes, entry::access_date, stamp.date);
}

Result<std::vector<std::uint8_t>> Volume::read_file(Folder folder, std::string_view name) const {
  const Result<Lookup> file = find_file(folder, name);
  if (!file.ok()) {
    return fail(file.error());
  }
  const std::vector<std::uint32_t> chain = fat_.chain(file->start_);
  // Keeps chain[i] below within bounds. A chain longer than the size needs is accepted, and its
  // extra clusters are not read.
  if (chain.size() < layout_.clusters_for(file->size_)) {
    return fail(EIO);
  }
  std::vector<std::uint8_t> bytes(file->size_);
  for (std::size_t at = 0, i = 0; at < bytes.size(); at += cluster_bytes(), ++i) {
    // With clusters of 1024 bytes, a file of 2500 is copied as 1024, 1024 and 452.
    const std::size_t part = std::min<std::size_t>(cluster_bytes(), bytes.size() - at);
    const auto from =
        image_.begin() + static_cast<std::ptrdiff_t>(layout_.cluster_offset(chain[i]));
    std::copy_n(from, part, bytes.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return bytes;
}

Result<std::uint8_t> Volume::last_byte(Folder folder, std::string_view name) const {
  const Result<Lookup> file = find_file(folder, name);
  if (!file.ok()) {
    return fail(file.error());
  }
  // Must come first: size_ - 1 below would wrap round for an empty file.
  if (file->size_ == 0) {
    return fail(ENODATA);
  }
  const std::vector<std::uint32_t> chain = fat_.chain(file->start_);
  const std::uint32_t clusters = layout_.clusters_for(file->size_);
  if (chain.size() < clusters) {
    return fail(EIO);
  }
  // Taking 1 off first makes a full last cluster come out right: 2048 bytes in clusters of 1024
  // give 1023, not 0.
  const std::uint32_t in_last = (file->size_ - 1) % cluster_bytes();
  // Counts from the size and not from the chain's end, as the chain may be longer.
  return image_[layout_.cluster_offset(chain[clusters - 1]) + in_last];
}

void Volume::runs_of(std::span<const std::uint32_t> clusters, std::vector<WriteStep>& runs) const {
  runs.clear();
  std::uint32_t previous = 0;
  for (const std::uint32_t cluster : clusters) {
    // Only neighbours in chain order are joined, so the runs keep the order of the data: clusters
    // 5, 6, 9 give one run of two clusters and one of one.
    if (!runs.empty() && cluster == previous + 1) {
      runs.back().length += cluster_bytes();
    } else {
      runs.push_back({layout_.cluster_offset(cluster), cluster_bytes(), StepKind::data});
    }
    previous = cluster;
  }
}

std::vector<WriteStep> Volume::data_runs(Folder folder, std::string_view name) const {
  const Result<Lookup> file = find_file(folder, name);
  std::vector<WriteStep> runs;
  // A start of 0 means that the file has no clusters. An error in the lookup leaves the list empty
  // too.
  if (file.ok() && file->start_ != 0) {
    runs_of(fat_.chain(file->start_), runs);
  }
  return runs;
}

// The clusters must have room for the data after `skip`, since whatever is left when they run out
// is not copied, and `skip` must not exceed a cluster. With clusters of 512, a skip of 100 and 600
// bytes, the first takes 412 and the second 188 with 324 zeros after them.
void Volume::put_data(std::span<const std::uint32_t> clusters, std::uint32_t skip,
                      std::span<const std::uint8_t> data) {
  std::size_t done = 0;
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    const std::uint32_t from = i == 0 ? skip : 0;
    const std::size_t offset = layout_.cluster_offset(clusters[i]);
    const std::size_t part = std::min<std::size_t>(cluster_bytes() - from, data.size() - done);
    const auto at = image_.begin() + static_cast<std::ptrdiff_t>(offset + from);
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(done), part, at);
    // Clears what an earlier file left in the cluster. Once the data is used up, `part` is 0 and a
    // whole cluster is zeroed.
    std::fill(at + static_cast<std::ptrdiff_t>(part),
              image_.begin() + static_cast<std::ptrdiff_t>(offset + cluster_bytes()), 0);
    done += part;
    // The bytes before `skip` are unchanged and so not logged, but the zeros are.
    log_.add(offset + from, cluster_bytes() - from, StepKind::data);
  }
}

}  // namespace velm::fat
