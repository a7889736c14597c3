#include "command/file_list.h"

#include "names/byte_order_mark.h"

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
  bool first_name = true;
  const auto keep_name = [&] {
    // An editor's mark at the start of a list of lines is not the first name's.
    if (first_name && !null_separated && name.starts_with(utf8_byte_order_mark)) {
      name.erase(0, utf8_byte_order_mark.size());
    }
    first_name = false;
    if (!name.empty()) {
      list.names.push_back(std::move(name));
      name = std::string();
    }
  };
  const auto end_name = [&] {
    if (!null_separated && !name.empty() && name.back() == carriage_return) {
      name.pop_back();  // a list written on DOS or Windows
    }
    keep_name();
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
  keep_name();  // the last one, when no line end follows it, keeps a carriage return
  return list;
}

}  // namespace velm
