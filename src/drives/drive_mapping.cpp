/*
 * Turns a drive letter into the directory its files go into, in two steps: drive_mapping gives the
 * configured or default path, and resolve_mapping turns that path into a directory. A directory
 * stands for itself, while a block device goes through find_mount_point, which reads the mount
 * table afresh. Nothing is kept between calls, so a later call sees a later mount.
 */
#include "drives/drive_mapping.h"

#include <cerrno>
#include <optional>

namespace velm {

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Mount tables escape blanks, tabs, newlines and backslashes as \ooo.
std::string unescape_mount_field(std::string_view field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // The bound makes sure three characters follow; a backslash with fewer behind it, or with
    // anything but octal digits, is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const auto octal = field.substr(i + 1, 3);
      // A first digit of at most 3 keeps the value in one byte: 377 gives 3*64 + 7*8 + 7 = 255,
      // and 040 gives 32, a blank.
      if (octal[0] >= '0' && octal[0] <= '3' && octal[1] >= '0' && octal[1] <= '7' &&
          octal[2] >= '0' && octal[2] <= '7') {
        text += static_cast<char>((octal[0] - '0') * 64 + (octal[1] - '0') * 8 + (octal[2] - '0'));
        i += 3;
        continue;
      }
    }
    text += field[i];
  }
  return text;
}

// Cuts the first field off line and moves line on past it, so calls in a row walk the columns; a
// line with no field left gives an empty one.
std::string_view next_field(std::string_view& line) {
  const auto start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) {
    line = {};
    return {};
  }
  line.remove_prefix(start);
  const auto end = line.find_first_of(" \t");
  const std::string_view field = line.substr(0, end);
  line = end == std::string_view::npos ? std::string_view() : line.substr(end);
  return field;
}

}  // namespace

std::string drive_mapping(Environment& environment, char letter) {
  const char drive = upper(letter);
  const std::optional<std::string> value =
      environment.environment(std::string("VELM_DRIVE_") + drive);
  if (value && !value->empty()) {
    return *value;
  }
  return drive == 'B' ? "/dev/fd1" : "/dev/fd0";
}

std::string find_mount_point(Files& files, const FileStatus& device) {
  const std::string table = files.mount_table();
  // The table writes device numbers in decimal as major:minor, so 8 and 1 are sought as "8:1".
  const std::string number =
      std::to_string(device.device_major) + ":" + std::to_string(device.device_minor);
  std::string mount_point;
  std::string_view rest = table;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    next_field(line);  // mount id
    next_field(line);  // parent id
    if (next_field(line) != number) {
      continue;
    }
    next_field(line);  // root of the mount within its file system
    const std::string target = unescape_mount_field(next_field(line));
    if (!target.empty()) {
      mount_point = target;  // a later line is a newer mount
    }
  }
  // The one look at a listed mount point, and only at the device's own.
  if (!mount_point.empty() && files.stat_path(mount_point).device != device.device_number) {
    // Another mount may cover this one, and files would then land on a different device; the empty
    // answer becomes ENODEV in resolve_mapping.
    return {};
  }
  return mount_point;
}

Result<std::string> resolve_mapping(Files& files, const std::string& mapping) {
  return resolve_mapping(files, mapping, files.stat_path(mapping));
}

Result<std::string> resolve_mapping(Files& files, const std::string& mapping,
                                    const FileStatus& status) {
  switch (status.kind) {
    case FileKind::directory:
      return mapping;
    case FileKind::block_device: {
      std::string directory = find_mount_point(files, status);
      if (directory.empty()) {
        return fail(ENODEV);
      }
      return directory;
    }
    case FileKind::absent:
      return fail(ENOENT);
    default:
      return fail(ENOTDIR);
  }
}

}  // namespace velm
