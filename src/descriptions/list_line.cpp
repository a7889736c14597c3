#include "descriptions/list_line.h"

#include "names/byte_order_mark.h"

namespace velm {

namespace {

constexpr char end_of_file = '\x1a';
constexpr char quote = '"';

// As the lookup reads lists: the white space that begins a line and ends an unquoted name.
bool is_list_space(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

}  // namespace

std::optional<std::string> line_name(std::string_view line) {
  std::string text;
  text.reserve(line.size());
  for (const char c : line) {
    if (c == '\0') {
      break;
    }
    if (c != '\r') {
      text += c;
    }
  }
  std::size_t start = 0;
  while (start < text.size() && is_list_space(text[start])) {
    ++start;
  }
  if (start == text.size()) {
    return std::nullopt;
  }
  std::string name;
  if (text[start] == quote) {
    const std::size_t end = text.find(quote, start + 1);
    if (end == std::string::npos) {
      return std::nullopt;  // an unterminated quote names no file
    }
    name = text.substr(start + 1, end - start - 1);
  } else {
    std::size_t end = start;
    while (end < text.size() && !is_list_space(text[end])) {
      ++end;
    }
    name = text.substr(start, end - start);
  }
  if (name.empty()) {
    return std::nullopt;
  }
  return name;
}

std::string entry_renamed(std::string_view entry, std::string_view name,
                          std::string_view new_name) {
  std::size_t start = 0;
  while (start < entry.size() && is_list_space(entry[start])) {
    ++start;
  }
  const bool quoted = start < entry.size() && entry[start] == quote;
  const std::size_t at = quoted ? start + 1 : start;
  // The name leads only when its closing quote, a blank or the end follows it, so A.TXT does not
  // lead in "A.TXT2 x".
  const bool leads =
      entry.substr(at, name.size()) == name &&
      (quoted ? at + name.size() < entry.size() && entry[at + name.size()] == quote
              : at + name.size() == entry.size() || is_list_space(entry[at + name.size()]));
  std::size_t found = leads ? at : entry.find(name);
  if (found == std::string_view::npos) {
    return std::string(entry);
  }
  std::string renamed(entry.substr(0, found));
  // Without quotes, a new name with a blank would be read back only up to that blank. Renaming
  // A.TXT to My File.txt turns A.TXT old into "My File.txt" old; a name already in quotes keeps
  // them and gets no second pair.
  const bool needs_quotes = !quoted && leads && new_name.find(' ') != std::string_view::npos;
  if (needs_quotes) {
    renamed.push_back(quote);
  }
  renamed.append(new_name);
  if (needs_quotes) {
    renamed.push_back(quote);
  }
  renamed.append(entry.substr(found + name.size()));
  return renamed;
}

std::optional<std::string> with_line_replaced(std::string_view list, std::string_view entry,
                                              const SameName& same_name) {
  const std::optional<std::string> wanted = line_name(entry);
  if (!wanted) {
    return std::nullopt;
  }
  const std::string_view text = list.substr(0, list.find(end_of_file));
  // A byte-order mark at the list's start stays there, before its first line.
  for (std::size_t begin = text.size() - without_byte_order_mark(text).size();
       begin < text.size();) {
    const std::size_t line_feed = text.find('\n', begin);
    const std::size_t next = line_feed == std::string_view::npos ? text.size() : line_feed + 1;
    std::size_t end = line_feed == std::string_view::npos ? text.size() : line_feed;
    while (end > begin && text[end - 1] == '\r') {
      --end;  // the carriage returns of its line end
    }
    const std::optional<std::string> name = line_name(text.substr(begin, end - begin));
    if (name && same_name(*name, *wanted)) {
      std::string replaced;
      replaced.reserve(list.size() - (end - begin) + entry.size());
      replaced.append(list.substr(0, begin)).append(entry).append(list.substr(end));
      return replaced;
    }
    begin = next;
  }
  return std::nullopt;
}

}  // namespace velm
