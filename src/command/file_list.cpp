#include "command/file_list.h"

namespace velm {

namespace {

constexpr char line_end = '\n';
constexpr char carriage_return = '\r';

}  // namespace

bool is_standard_input(Files& files, Console& console, const std::string& path) {
  return path == standard_input_name ||
         same_file(files.stat_path(path), console.standard_input_status());
}

FileStatus list_status(Files& files, Console& console, const std::string& path) {
  return path == standard_input_name ? console.standard_input_status() : files.stat_path(path);
}

Result<FileList> read_file_list(Files& files, Console& console, const std::string& path,
                                bool null_separated) {
  const char separator = null_separated ? '\0' : line_end;
  FileList list;
  std::string name;
  const auto end_name = [&] {
    if (!null_separated && !name.empty() && name.back() == carriage_return) {
      name.pop_back();  // a list written on DOS or Windows
    }
    if (!name.empty()) {
      list.names.push_back(std::move(name));
      name = std::string();
    }
  };
  const PieceReader take = [&](std::string_view piece) {
    if (!null_separated && piece.find('\0') != std::string_view::npos) {
      list.holds_nul = true;
      return false;
    }
    for (;;) {
      const auto end = piece.find(separator);
      name.append(piece.substr(0, end));
      if (end == std::string_view::npos) {
        return true;
      }
      end_name();
      piece.remove_prefix(end + 1);
    }
  };
  const Status read = is_standard_input(files, console, path) ? console.read_standard_input(take)
                                                              : files.read_stream(path, take);
  if (!read) {
    return fail(read.error());
  }
  if (list.holds_nul) {
    list.names.clear();
    return list;
  }
  // The last name, when no line end follows it, keeps a carriage return.
  if (!name.empty()) {
    list.names.push_back(std::move(name));
  }
  return list;
}

}  // namespace velm
