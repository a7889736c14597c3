// What changes the in-memory machine's files: writes, copies, renames,
// folders made and times set.
#include <cerrno>

#include "support/fake_platform.h"

#include "names/full_name.h"

namespace velm {

namespace {
constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;
}  // namespace

// Never creates a file. A length beyond the present size pads with zeros.
Status FakePlatform::truncate_path(const std::string& path, std::uint64_t length) {
  const auto it = files.find(absolute(path));
  if (it == files.end()) {
    return fail(ENOENT);
  }
  it->second.resize(static_cast<std::size_t>(length), '\0');
  return {};
}

Result<std::string> FakePlatform::read_link(const std::string& path) {
  // Only the directories on the way followed, not the name itself.
  const std::optional<std::string> abs = resolve(
      normalise_absolute(!path.empty() && path.front() == '/' ? path : cwd + "/" + path), false);
  if (!abs) {
    return fail(ELOOP);
  }
  if (const auto link = links.find(*abs); link != links.end()) {
    return link->second;
  }
  return fail(status_at(*abs).kind == FileKind::absent ? ENOENT : EINVAL);
}

Status FakePlatform::remove_file(const std::string& path) {
  const std::string abs = absolute(path);
  // The number erased tells whether there was a file; a directory is refused and stays.
  if (files.erase(abs) == 0) {
    return fail(is_directory(abs) ? EISDIR : ENOENT);
  }
  return {};
}

Result<Appended> FakePlatform::append_file(const std::string& path, std::string_view bytes) {
  const std::string abs = absolute(path);
  if (unappendable.count(abs) != 0) {
    return fail(EACCES);
  }
  if (!is_directory(parent_of(abs))) {
    return fail(ENOENT);
  }
  if (is_directory(abs)) {
    return fail(EISDIR);
  }
  const auto it = files.find(abs);
  const std::uint64_t old_size = it == files.end() ? 0 : it->second.size();
  // The check is given the size the file would have afterwards, and it comes before any change, so
  // a refused append leaves the file as it was.
  if (const int error = check_space(abs, old_size + bytes.size()); error != 0) {
    return fail(error);
  }
  // Must be filled in before the next line, which creates a missing file and so would hide that it
  // was new.
  Appended appended{old_size, it == files.end()};
  files[abs] += bytes;
  return appended;
}

Status FakePlatform::copy_file(const std::string& source, const std::string& target,
                               const std::optional<Measured>& measured, CopyProgress& progress) {
  const std::string from = absolute(source);
  const std::string to = absolute(target);
  if (next_copy_error != 0) {
    const int error = next_copy_error;
    next_copy_error = 0;
    return fail(error);
  }
  if (const auto it = failing_copies.find(from); it != failing_copies.end()) {
    return fail(it->second);
  }
  const auto it = files.find(from);
  if (it == files.end() || unreadable.count(from) != 0) {
    return fail(ENOENT);
  }
  if (measured && !still_as_measured(stat_path(from), *measured)) {
    return fail(ESTALE);
  }
  if (!is_directory(parent_of(to))) {
    return fail(ENOENT);
  }
  if (is_directory(to)) {
    return fail(EISDIR);
  }
  // Written beside the target in pieces, then renamed over it.
  std::string copy = it->second;
  for (std::uint64_t done = 0; done < copy.size();) {
    const std::uint64_t piece = std::min<std::uint64_t>(copy.size() - done, copy_piece_bytes);
    piece_copied(piece);
    done += piece;
    progress.copied(done);
  }
  copied_from(from);
  if (measured && !still_as_measured(stat_path(from), *measured)) {
    return fail(ESTALE);
  }
  if (const int error = check_space(to, copy.size()); error != 0) {
    return fail(error);
  }
  files[to] = std::move(copy);
  // The copy keeps the source's modification time, as the platform's copy does.
  if (const auto time = modified_times.find(from); time != modified_times.end()) {
    modified_times[to] = time->second;
  } else {
    modified_times.erase(to);
  }
  return {};
}

// Plays another program writing to a source while it is being copied. The entry is used up, so
// this happens once per entry. The time moves on by a second, so that new contents of the same
// size still show as a change.
void FakePlatform::copied_from(const std::string& abs) {
  const auto written = written_while_copied.find(abs);
  if (written == written_while_copied.end()) {
    return;
  }
  files[abs] = std::move(written->second);
  written_while_copied.erase(written);
  modified_times[abs] += nanoseconds_per_second;
}

Status FakePlatform::rewrite_file(const std::string& path, std::string_view bytes) {
  const std::string abs = absolute(path);
  if (unappendable.count(abs) != 0) {
    return fail(EACCES);
  }
  if (!is_directory(parent_of(abs))) {
    return fail(ENOENT);
  }
  if (is_directory(abs)) {
    return fail(EISDIR);
  }
  // The new size stands alone here, without the old one added as in append_file, because the old
  // contents go.
  if (const int error = check_space(abs, bytes.size(), true); error != 0) {
    return fail(error);
  }
  files[abs] = std::string(bytes);
  return {};
}

Status FakePlatform::rename_no_replace(const std::string& from, const std::string& to) {
  const std::string source = absolute(from);
  const std::string target = absolute(to);
  // Puts a file at the target just before the tests, as if another program had been faster; the
  // rename then ends in EEXIST.
  if (const auto other = made_meanwhile.find(target); other != made_meanwhile.end()) {
    files[target] = std::move(other->second);
    made_meanwhile.erase(other);
  }
  const auto it = files.find(source);
  if (it == files.end()) {
    return fail(ENOENT);
  }
  // This also catches a rename onto itself, which would otherwise lose the file in the erase
  // below.
  if (stat_path(target).kind != FileKind::absent) {
    return fail(EEXIST);
  }
  files[target] = std::move(it->second);
  files.erase(source);
  // Handles find their contents by path, so they have to follow the rename; otherwise bytes_of
  // would find nothing and later calls would give EBADF.
  for (auto& [id, open] : open_files) {
    if (open.path == source) {
      open.path = target;
    }
  }
  return {};
}

Status FakePlatform::make_directory(const std::string& path) {
  const std::string abs = absolute(path);
  // Anything at the path counts, a file as much as a directory.
  if (stat_path(abs).kind != FileKind::absent) {
    return fail(EEXIST);
  }
  if (!is_directory(parent_of(abs))) {
    return fail(ENOENT);
  }
  // A directory on a floppy takes a cluster of its own.
  std::string point;
  if (floppy_holding(abs, &point) != nullptr && free_clusters(point) == 0) {
    return fail(ENOSPC);
  }
  directories.insert(abs);
  return {};
}

Status FakePlatform::set_modified_time(const std::string& path, std::int64_t seconds) {
  const std::string abs = absolute(path);
  // Without this test a time would be stored for a path that has nothing there.
  if (stat_path(abs).kind == FileKind::absent) {
    return fail(ENOENT);
  }
  modified_times[abs] = seconds * nanoseconds_per_second;
  return {};
}

bool FakePlatform::forbids_replacing(const std::string& path) {
  const std::string abs = absolute(path);
  // Protection counts only while the file exists, so a protected path without a file may still be
  // written.
  return protected_files.count(abs) != 0 && files.count(abs) != 0;
}

}  // namespace velm
