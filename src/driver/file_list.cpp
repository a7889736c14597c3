#include "driver/file_list.h"

namespace velm {

Result<std::vector<std::string>> read_file_list(Files& files, Console& console,
                                                const std::string& path, bool null_separated) {
  const char separator = null_separated ? '\0' : '\n';
  std::vector<std::string> names;
  std::string name;
  const PieceReader take = [&](std::string_view piece) {
    for (;;) {
      const auto end = piece.find(separator);
      name.append(piece.substr(0, end));
      if (end == std::string_view::npos) {
        return true;
      }
      if (!name.empty()) {
        names.push_back(std::move(name));
        name = std::string();
      }
      piece.remove_prefix(end + 1);
    }
  };
  const Status read = path == standard_input_name ? console.read_standard_input(take)
                                                  : files.read_pieces(path, take);
  if (!read) {
    return fail(read.error());
  }
  if (!name.empty()) {
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace velm
