#include "descriptions/piece_records.h"

#include <charconv>

namespace velm {

namespace {

constexpr char quote = '"';
constexpr char end_of_file = '\x1a';

std::string quoted_if_blank(std::string_view name) {
  if (name.find(' ') == std::string_view::npos) {
    return std::string(name);
  }
  std::string quoted(1, quote);
  quoted.append(name).push_back(quote);
  return quoted;
}

// Reads the field at `at` (blanks before it skipped): a name in quotes, or the text up to the
// next blank; `at` moved past it. Nothing when the line ends first.
std::optional<std::string_view> field(std::string_view line, std::size_t& at) {
  at = line.find_first_not_of(' ', at);
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  if (line[at] == quote) {
    const std::size_t end = line.find(quote, at + 1);
    if (end == std::string_view::npos) {
      return std::nullopt;
    }
    const std::string_view text = line.substr(at + 1, end - at - 1);
    at = end + 1;
    return text;
  }
  const std::size_t end = std::min(line.find(' ', at), line.size());
  const std::string_view text = line.substr(at, end - at);
  at = end;
  return text;
}

template <typename Number>
bool number_of(std::optional<std::string_view> text, Number& value) {
  if (!text || text->empty()) {
    return false;
  }
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  return error == std::errc() && end == text->data() + text->size();
}

}  // namespace

std::string piece_record_line(const PieceRecord& record) {
  return quoted_if_blank(record.piece) + ' ' + std::to_string(record.number) + ' ' +
         std::to_string(record.offset) + ' ' + std::to_string(record.file_bytes) + ' ' +
         quoted_if_blank(record.file);
}

std::optional<PieceRecord> read_piece_record(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  std::size_t at = 0;
  PieceRecord record;
  const std::optional<std::string_view> piece = field(line, at);
  if (!piece || piece->empty() || !number_of(field(line, at), record.number) ||
      record.number == 0 || !number_of(field(line, at), record.offset) ||
      !number_of(field(line, at), record.file_bytes)) {
    return std::nullopt;
  }
  const std::optional<std::string_view> file = field(line, at);
  if (!file || file->empty() || line.find_first_not_of(' ', at) != std::string_view::npos) {
    return std::nullopt;
  }
  record.piece = std::string(*piece);
  record.file = std::string(*file);
  return record;
}

std::vector<PieceRecord> piece_records(std::string_view list) {
  list = list.substr(0, list.find(end_of_file));
  std::vector<PieceRecord> records;
  for (std::size_t begin = 0; begin < list.size();) {
    const std::size_t end = std::min(list.find('\n', begin), list.size());
    if (std::optional<PieceRecord> record = read_piece_record(list.substr(begin, end - begin))) {
      records.push_back(std::move(*record));
    }
    begin = end + 1;
  }
  return records;
}

}  // namespace velm
