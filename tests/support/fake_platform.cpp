#include "support/fake_platform.h"

#include <algorithm>
#include <cerrno>
#include <functional>

#include "names/full_name.h"
#include "os/keys.h"

namespace velm {

namespace {
constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;
// Gives a number of units, not of bytes: 513 bytes in units of 512 make 2, and 0 bytes make 0. The
// unit must not be 0.
std::uint64_t round_up(std::uint64_t bytes, std::uint64_t unit) {
  return (bytes + unit - 1) / unit;
}
// The model's device numbers are major << 8 | minor.
struct DeviceParts {
  unsigned major_number;
  unsigned minor_number;
};
// 0x0200 gives major 2 and minor 0; the minor number is the low eight bits.
DeviceParts parts_of(std::uint64_t device_number) {
  return {static_cast<unsigned>(device_number >> 8), static_cast<unsigned>(device_number & 0xFF)};
}
// A directory is not below itself. The check for the slash keeps "/mnt/ab" from counting as below
// "/mnt/a"; the root needs its own case because it already ends in a slash.
bool is_below(const std::string& abs, const std::string& dir) {
  if (dir == "/") {
    return abs.size() > 1;
  }
  return abs.size() > dir.size() && abs.compare(0, dir.size(), dir) == 0 && abs[dir.size()] == '/';
}
// The path of an element of a set of paths or of a map by path.
const std::string& path_of(const std::string& path) { return path; }
// Together with the overload for a plain string, this lets one generic lambda walk both the sets
// and the maps in is_directory and names_in.
template <typename Value>
const std::string& path_of(const std::pair<const std::string, Value>& element) {
  return element.first;
}
}  // namespace

// "/a/b" gives "/a". "/a" gives "/", where cutting at the slash would leave an empty string.
std::string FakePlatform::parent_of(const std::string& abs) {
  const auto slash = abs.rfind('/');
  return slash == 0 ? "/" : abs.substr(0, slash);
}

// An empty path gives the working directory. A link at the very end is followed too, so the result
// is normally the place a link leads to, not the link.
std::string FakePlatform::absolute(const std::string& path) const {
  std::string abs =
      normalise_absolute(!path.empty() && path.front() == '/' ? path : cwd + "/" + path);
  // Links followed, as the system follows them (a bounded number of times).
  constexpr int most_links = 40;
  // A loop of links ends here after 40 steps with whatever path was reached and no error; resolve
  // is what reports the loop.
  for (int followed = 0; followed < most_links && !links.empty(); ++followed) {
    const auto link = std::find_if(links.begin(), links.end(), [&](const auto& entry) {
      const std::string from = normalise_absolute(entry.first);
      return abs == from || is_below(abs, from);
    });
    if (link == links.end()) {
      break;
    }
    const std::string from = normalise_absolute(link->first);
    const std::string& target = link->second;
    // A relative target is relative to the link's directory.
    const std::string base = !target.empty() && target.front() == '/' ? "" : parent_of(from) + "/";
    // What follows the link in the path is kept, with its slash: with a link /a to b, "/a/x"
    // becomes "/b/x".
    abs = normalise_absolute(base + target + abs.substr(from.size()));
  }
  return abs;
}

// Replaces the contents of a file already there. Its parent directories need not be added, as the
// file implies them.
void FakePlatform::add_file(const std::string& path, std::string contents) {
  files[absolute(path)] = std::move(contents);
}

void FakePlatform::add_directory(const std::string& path) { directories.insert(absolute(path)); }

// The target is stored as written, so a relative one stays relative to the link's directory until
// it is followed.
void FakePlatform::add_link(const std::string& path, const std::string& target) {
  links[absolute(path)] = target;
}

// A stream already at this path keeps its contents, since emplace does not overwrite.
void FakePlatform::add_fifo(const std::string& path) { streams.emplace(absolute(path), ""); }

// The mount point is added as a directory because an empty floppy has no file to imply it. A
// second call for the same mount point changes the geometry but keeps the disks waiting in
// inserts. The letter goes into the variable's name in the case given.
void FakePlatform::add_floppy(char letter, const std::string& mount_point,
                              std::uint64_t cluster_bytes, std::uint64_t clusters) {
  const std::string abs = absolute(mount_point);
  directories.insert(abs);
  FakeFloppy& floppy = floppies[abs];
  floppy.cluster_bytes = cluster_bytes;
  floppy.clusters = clusters;
  env[std::string("VELM_DRIVE_") + letter] = abs;
}

std::optional<std::string> FakePlatform::contents(const std::string& path) const {
  const auto it = files.find(absolute(path));
  if (it == files.end()) {
    return std::nullopt;
  }
  return it->second;
}

// Files in subdirectories are left out. The map is ordered by path, which leaves the names of one
// directory sorted.
std::vector<std::string> FakePlatform::files_in(const std::string& dir) const {
  const std::string abs = absolute(dir);
  std::vector<std::string> names;
  for (const auto& [path, data] : files) {
    if (parent_of(path) == abs) {
      names.push_back(path.substr(path.rfind('/') + 1));
    }
  }
  return names;
}

// On a disk of 2847 clusters of 512 bytes, one file of 513 bytes in a subdirectory leaves 2844:
// two clusters for the file and one for the directory. A path that is not a mount point gives 0.
std::uint64_t FakePlatform::free_clusters(const std::string& mount_point) const {
  const std::string abs = absolute(mount_point);
  const auto it = floppies.find(abs);
  if (it == floppies.end()) {
    return 0;
  }
  std::uint64_t used = 0;
  std::set<std::string> subdirectories;
  for (const auto& [path, data] : files) {
    if (is_below(path, abs)) {
      used += round_up(data.size(), it->second.cluster_bytes);
      // Climbs from the file to the mount point to find directories that exist only through their
      // files. The set counts each once, however many files it holds or if it is also listed in
      // directories.
      for (std::string dir = parent_of(path); dir != abs; dir = parent_of(dir)) {
        subdirectories.insert(dir);
      }
    }
  }
  for (const std::string& dir : directories) {
    if (is_below(dir, abs)) {
      subdirectories.insert(dir);
    }
  }
  used += subdirectories.size();
  // A test may put more on the disk than it holds; the unsigned subtraction would then wrap round
  // to a huge number.
  return used >= it->second.clusters ? 0 : it->second.clusters - used;
}

// A directory exists when it is listed, lies on the way to the working directory, or has a file,
// link or stream below it. A listed directory does not imply its parents.
bool FakePlatform::is_directory(const std::string& abs) const {
  // The working directory and its parents always exist.
  const std::string work = normalise_absolute(cwd);
  if (abs == "/" || abs == work || is_below(work, abs) || directories.count(abs) != 0) {
    return true;
  }
  const auto holds = [&](const auto& paths) {
    // Paths below abs stand together in the order of the keys, so looking at the first is enough.
    // The slash in the search matters: "/a-b" sorts between "/a" and "/a/x".
    const auto first = paths.lower_bound(abs + "/");
    if (first == paths.end()) {
      return false;
    }
    return is_below(path_of(*first), abs);
  };
  return holds(files) || holds(links) || holds(streams);
}

// The mount point itself is not held by its floppy, so a caller that may be given one must look it
// up first. The pointer leads into floppies and lasts as long as that entry; mount_point may be
// null.
const FakeFloppy* FakePlatform::floppy_holding(const std::string& abs,
                                               std::string* mount_point) const {
  for (const auto& [point, floppy] : floppies) {
    if (is_below(abs, point) && is_directory(point)) {
      if (mount_point != nullptr) {
        *mount_point = point;
      }
      return &floppy;
    }
  }
  return nullptr;
}

// Gives 0 for a path on no floppy. On a full disk with 512-byte clusters, replacing 1000 bytes by
// 1024 fits, because the old file gives back its two clusters; with beside_old it gives ENOSPC,
// because those stay taken.
int FakePlatform::check_space(const std::string& abs, std::uint64_t new_size,
                              bool beside_old) const {
  std::string point;
  const FakeFloppy* floppy = floppy_holding(abs, &point);
  if (floppy == nullptr) {
    return 0;
  }
  const auto old = files.find(abs);
  const std::uint64_t old_clusters =
      old == files.end() || beside_old ? 0 : round_up(old->second.size(), floppy->cluster_bytes);
  const std::uint64_t new_clusters = round_up(new_size, floppy->cluster_bytes);
  return new_clusters > free_clusters(point) + old_clusters ? ENOSPC : 0;
}

std::string FakePlatform::executable_path() { return exe; }

std::string FakePlatform::current_directory() { return cwd; }

// A variable set to an empty value is returned as such and differs from one that is not set.
std::optional<std::string> FakePlatform::environment(const std::string& name) {
  const auto it = env.find(name);
  if (it == env.end()) {
    return std::nullopt;
  }
  return it->second;
}

// The names of standard input are answered before any lookup in the maps. As standard_input_status
// comes back here for its file, standard_input_file must not be one of these names itself. A loop
// of links gives a default status.
FileStatus FakePlatform::stat_path(const std::string& path) {
  if (const std::string named = absolute(path);
      named == "/dev/stdin" || named == "/proc/self/fd/0") {
    return standard_input_status();
  }
  const std::optional<std::string> abs = resolve(absolute(path));
  return abs ? status_at(*abs) : FileStatus();
}

FileStatus FakePlatform::status_at(const std::string& abs) const {
  FileStatus status;
  if (streams.count(abs) != 0) {
    status.kind = FileKind::other;
    status.device = device_of(abs);
    status.inode = std::hash<std::string>()(abs);
  } else if (const auto it = files.find(abs); it != files.end()) {
    status.kind = FileKind::regular;
    status.device = device_of(abs);
    status.inode = std::hash<std::string>()(abs);
    const auto reported = reported_sizes.find(abs);
    status.size = reported == reported_sizes.end() ? it->second.size() : reported->second;
    status.readable = unreadable.count(abs) == 0;
  } else if (const auto dev = block_devices.find(abs); dev != block_devices.end()) {
    status.kind = FileKind::block_device;
    status.device_number = dev->second;
    const DeviceParts parts = parts_of(dev->second);
    status.device_major = parts.major_number;
    status.device_minor = parts.minor_number;
  } else if (links.count(abs) == 0 && is_directory(abs)) {
    status.kind = FileKind::directory;
    status.device = device_of(abs);
    status.inode = std::hash<std::string>()(abs);
  }
  if (status.kind != FileKind::absent) {
    if (const auto time = modified_times.find(abs); time != modified_times.end()) {
      status.modified_ns = time->second;
      status.modified = time->second / nanoseconds_per_second;
    }
  }
  return status;
}

// Looks at each leading part of the path from the left, "/a" before "/a/b", and starts again after
// every link replaced, because a target may lead through further links. Unlike absolute, it
// compares the keys of links as they are, so they must already be normalised.
std::optional<std::string> FakePlatform::resolve(const std::string& abs, bool follow_last) const {
  // As many links on one path as Linux follows before it gives up with ELOOP.
  constexpr int most_links = 40;
  if (links.empty()) {
    return abs;
  }
  std::string path = abs;
  // One round more than the limit: after 40 links a last round can still find nothing to follow
  // and return the path. A 41st link ends in nullopt.
  for (int followed = 0; followed <= most_links; ++followed) {
    bool changed = false;
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
      const bool last = end == std::string::npos;
      if (last && !follow_last) {
        break;
      }
      const std::string prefix = path.substr(0, end);
      if (const auto link = links.find(prefix); link != links.end()) {
        const std::string target =
            link->second.starts_with('/') ? link->second : parent_of(prefix) + "/" + link->second;
        path = normalise_absolute(target + (last ? std::string() : path.substr(end)));
        changed = true;
        break;
      }
      if (last) {
        break;
      }
    }
    if (!changed) {
      return path;
    }
  }
  return std::nullopt;
}

// The deepest mount point wins: with /mnt and /mnt/a both mounted, /mnt/a/x gets the number of
// /mnt/a. A path under none of them is on fake_device.
std::uint64_t FakePlatform::device_of(const std::string& abs) const {
  std::uint64_t device = fake_device;
  std::size_t deepest = 0;
  for (const auto& [point, number] : mount_devices) {
    const std::string mount = absolute(point);
    if ((abs == mount || is_below(abs, mount)) && mount.size() >= deepest) {
      device = number;
      deepest = mount.size();
    }
  }
  return device;
}

// For id 30, device 0x0200, mount point /mnt/a and source /dev/fd0 the line is "30 1 2:0 / /mnt/a
// rw,relatime - vfat /dev/fd0 rw". The lone dash separates the mount's fields from those of the
// file system.
std::string mountinfo_line(unsigned id, std::uint64_t device_number, const std::string& mount_point,
                           const std::string& source) {
  const DeviceParts parts = parts_of(device_number);
  return std::to_string(id) + " 1 " + std::to_string(parts.major_number) + ":" +
         std::to_string(parts.minor_number) + " / " + mount_point + " rw,relatime - vfat " +
         source + " rw\n";
}

std::set<std::string> FakePlatform::names_in(const std::string& abs) const {
  std::set<std::string> names;
  const auto add_names = [&](const auto& paths) {
    for (auto it = paths.lower_bound(abs == "/" ? "/" : abs + "/"); it != paths.end(); ++it) {
      const std::string& path = path_of(*it);
      if (!is_below(path, abs)) {
        break;
      }
      // Only the first component below abs is kept, which also brings in implied directories:
      // /d/x/1 and /d/x/2 both give x for /d, and the set holds it once.
      const std::string rest = path.substr(abs == "/" ? 1 : abs.size() + 1);
      names.insert(rest.substr(0, rest.find('/')));
    }
  };
  add_names(files);
  add_names(directories);
  add_names(links);
  add_names(streams);
  return names;
}

std::vector<DirectoryEntry> FakePlatform::list_directory(const std::string& dir) {
  const std::optional<std::string> resolved = resolve(absolute(dir.empty() ? "." : dir));
  std::vector<DirectoryEntry> entries;
  if (!resolved || unreadable_directories.count(*resolved) != 0) {
    return entries;
  }
  const std::string& abs = *resolved;
  ++directory_listings[abs];
  const std::set<std::string> names = names_in(abs);
  // Reverse order, so that nothing relies on a listing being sorted.
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    const std::string path = abs == "/" ? "/" + *name : abs + "/" + *name;
    const FileKind kind = unknown_kinds.count(path) != 0 || links.count(path) != 0
                              ? FileKind::absent
                              : stat_path(path).kind;
    entries.push_back({*name, kind});
  }
  return entries;
}

// The order of the checks decides the error: a path in unreadable gives EACCES even with no file
// behind it. The pointer leads into files, so it must not be used once that file is removed.
Result<const std::string*> FakePlatform::regular_file(const std::string& path) const {
  const std::optional<std::string> resolved = resolve(absolute(path));
  if (!resolved) {
    return fail(ELOOP);
  }
  const std::string& abs = *resolved;
  if (block_devices.count(abs) != 0 || streams.count(abs) != 0) {
    return fail(EINVAL);
  }
  if (unreadable.count(abs) != 0) {
    return fail(EACCES);
  }
  const auto it = files.find(abs);
  if (it == files.end()) {
    return fail(is_directory(abs) ? EISDIR : ENOENT);
  }
  return &it->second;
}

Status FakePlatform::read_pieces(const std::string& path, const PieceReader& read) {
  ++whole_reads[absolute(path)];
  const Result<const std::string*> file = regular_file(path);
  if (!file) {
    return fail(file.error());
  }
  std::string contents = **file;  // the reader may change the files
  misread(resolve(absolute(path)).value_or(""), 0, contents);
  const auto cut = reads_cut_short.find(resolve(absolute(path)).value_or(""));
  const std::size_t end =
      cut == reads_cut_short.end() ? contents.size() : std::min(cut->second, contents.size());
  for (std::size_t at = 0; at < end; at += piece_bytes) {
    if (!read(std::string_view(contents).substr(at, std::min(piece_bytes, end - at)))) {
      return {};
    }
  }
  return cut == reads_cut_short.end() ? Status() : fail(EIO);
}

Status FakePlatform::read_from_disk(const std::string& path, const PieceReader& read) {
  ++disk_reads[absolute(path)];
  const int reads_before = whole_reads[absolute(path)];
  const Status status = read_pieces(path, read);
  whole_reads[absolute(path)] = reads_before;
  return status;
}

// The pieces are views into standard_input itself, not a copy, so the reader must leave that
// string alone.
Status FakePlatform::read_standard_input(const PieceReader& read) {
  for (std::size_t at = 0; at < standard_input.size(); at += piece_bytes) {
    if (!read(std::string_view(standard_input).substr(at, piece_bytes))) {
      break;
    }
  }
  return {};
}

// Without a file it describes the same pipe at every call, on a device number of its own by
// default, so it does not look like one of the files.
FileStatus FakePlatform::standard_input_status() {
  if (!standard_input_file.empty()) {
    return stat_path(standard_input_file);
  }
  FileStatus pipe;
  pipe.kind = FileKind::other;
  pipe.device = pipe_device;
  pipe.inode = 1;
  return pipe;
}

Status FakePlatform::read_stream(const std::string& path, const PieceReader& read) {
  const auto stream = streams.find(absolute(path));
  const auto device = device_contents.find(absolute(path));
  if (stream == streams.end() && device == device_contents.end()) {
    return read_pieces(path, read);
  }
  // A block device is read to its end as a stream is; the reader may change either.
  const std::string contents = stream != streams.end() ? stream->second : device->second;
  for (std::size_t at = 0; at < contents.size(); at += piece_bytes) {
    if (!read(std::string_view(contents).substr(at, piece_bytes))) {
      break;
    }
  }
  return {};
}

Result<std::string> FakePlatform::read_file_end(const std::string& path, std::size_t bytes) {
  const Result<const std::string*> file = regular_file(path);
  if (!file) {
    return fail(file.error());
  }
  const std::string& contents = **file;
  // Asking for 4 bytes of 10 starts at offset 6; asking for more than there are gives the whole
  // file.
  return contents.substr(contents.size() > bytes ? contents.size() - bytes : 0);
}

std::string FakePlatform::mount_table() { return mounts; }

// Each query uses up one scripted error before the directory is even looked at; a 0 lets that
// query go on to its normal answer. A directory on no floppy reports ample room.
Result<Allocation> FakePlatform::query_allocation(const std::string& dir) {
  Allocation allocation;
  if (!allocation_errors.empty()) {
    const int error = allocation_errors.front();
    allocation_errors.pop_front();
    if (error != 0) {
      return fail(error);
    }
  }
  const std::string abs = absolute(dir);
  if (!is_directory(abs)) {
    return fail(ENOENT);
  }
  std::string point = abs;
  const FakeFloppy* floppy = nullptr;
  // The mount point is looked up first because floppy_holding finds only what lies below one.
  if (const auto it = floppies.find(abs); it != floppies.end()) {
    floppy = &it->second;
  } else {
    floppy = floppy_holding(abs, &point);  // a directory on the disk
  }
  if (floppy == nullptr) {
    allocation.bytes_per_cluster = 4096;
    allocation.available_clusters = 1000000;
    return allocation;
  }
  allocation.bytes_per_cluster = floppy->cluster_bytes;
  allocation.available_clusters = free_clusters(point);
  return allocation;
}

// The action runs before the keys are looked at, so it can still add the key that is returned.
// With no key left the disks stay as they are; otherwise every drive with a disk waiting changes
// it, whichever key was read.
int FakePlatform::read_key() {
  if (!key_actions.empty()) {
    // Taken off the queue before it runs, so that the action may itself add to key_actions.
    const std::function<void()> action = std::move(key_actions.front());
    key_actions.pop_front();
    action();
  }
  if (keys.empty()) {
    return key_none;
  }
  const int key = keys.front();
  keys.pop_front();
  for (auto& [point, floppy] : floppies) {
    change_disk(point, floppy);
  }
  return key;
}

// The old disk is cleared away completely before the new files are put in, or they would be taken
// out with it. With no disk waiting, the present one stays in the drive.
void FakePlatform::change_disk(const std::string& mount_point, FakeFloppy& floppy) {
  if (floppy.inserts.empty()) {
    return;
  }
  std::map<std::string, std::string> old_disk;
  for (auto it = files.begin(); it != files.end();) {
    if (is_below(it->first, mount_point)) {
      // Names are kept relative to the mount point, as in inserts: /mnt/a/SUB/X on /mnt/a becomes
      // SUB/X. The extra 1 skips the slash, which the root already includes.
      old_disk[it->first.substr(mount_point.size() + (mount_point == "/" ? 0 : 1))] =
          std::move(it->second);
      it = files.erase(it);
    } else {
      ++it;
    }
  }
  // The mount point is not below itself, so its own entry stays and the drive is still found when
  // the new disk is empty.
  for (auto it = directories.begin(); it != directories.end();) {
    it = is_below(*it, mount_point) ? directories.erase(it) : std::next(it);
  }
  floppy.taken_out.push_back(std::move(old_disk));
  for (auto& [name, data] : floppy.inserts.front()) {
    files[absolute(mount_point + "/" + name)] = std::move(data);
  }
  // Removed only now, because the loop above moves the contents out of this very entry.
  floppy.inserts.pop_front();
}

void FakePlatform::write_console(std::string_view text) { console += text; }

}  // namespace velm
