#include "descriptions/list_file.h"

#include <algorithm>

#include "names/letter_case.h"
#include "names/paths.h"

namespace velm {

bool is_description_list(std::string_view name) {
  return equals_ignoring_case(name, description_list_name);
}

bool reads_list_before(std::string_view a, std::string_view b) {
  // Upper case letters sort before lower case ones: DESCRIPT.ION is the least.
  return a < b;
}

bool is_never_distributed(std::string_view name) {
  return (!name.empty() && name.front() == '.') || is_description_list(name);
}

std::optional<std::string> find_description_list(Files& files, const std::string& dir,
                                                 const std::vector<std::string>* listed) {
  const std::string exact = join_path(dir, description_list_name);
  if (files.stat_path(exact).kind == FileKind::regular) {
    return exact;
  }
  std::vector<std::string> spellings;
  if (listed != nullptr) {
    spellings = *listed;
  } else {
    for (DirectoryEntry& entry : files.list_directory(dir)) {
      if (is_description_list(entry.name)) {
        spellings.push_back(std::move(entry.name));
      }
    }
  }
  std::vector<std::string> candidates;
  for (std::string& name : spellings) {
    if (files.stat_path(join_path(dir, name)).kind == FileKind::regular) {
      candidates.push_back(std::move(name));
    }
  }
  if (candidates.empty()) {
    return std::nullopt;
  }
  // Several spellings: take the same one every time, whatever the listing order.
  return join_path(dir, *std::min_element(candidates.begin(), candidates.end(),
                                          [](const std::string& a, const std::string& b) {
                                            return reads_list_before(a, b);
                                          }));
}

std::string description_line(std::string_view entry, std::string_view list_end) {
  // As a text stream writes it: every line feed becomes CR LF.
  std::string bytes;
  // Room for a CR LF on both sides; each line feed inside the entry adds one byte more.
  bytes.reserve(entry.size() + 4);
  if (!list_end.empty() && list_end.back() != '\n' && list_end.back() != '\x1a') {
    bytes += "\r\n";
  }
  for (const char c : entry) {
    if (c == '\n') {
      bytes += '\r';
    }
    bytes += c;
  }
  bytes += "\r\n";
  return bytes;
}

Result<Appended> append_text_line(Files& files, const std::string& path, std::string_view line) {
  // A failed read, as for a file not there yet, counts as an empty end, so no break is put first
  // and append_file alone decides success.
  const Result<std::string> list_end = files.read_file_end(path, 1);
  return files.append_file(path, description_line(line, list_end.value_or("")));
}

}  // namespace velm
