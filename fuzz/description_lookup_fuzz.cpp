// read_descriptions on arbitrary list bytes and an arbitrary key, checked
// against a plain model of the lookup rules.
//
// Input: one byte choosing the list (its letter case, none, or unreadable),
// then the key up to the first line feed, then the list bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "descriptions/description_lookup.h"
#include "support/fake_platform.h"

namespace {

struct Lookup {
  int result = 0;  // 0: found; 1: a list was read, without the key; 2: no list
  std::string entry;
};

bool white(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The rules, one character at a time: the list ends at 0x1A, carriage
// returns do not count, a line feed ends a line, a zero byte ends the text of
// its line; white space before the name is skipped; the name is quoted or
// ends at white space; an empty or unterminated name names nothing; the first
// line whose name is the key, letter case and all, is the entry.
Lookup model(bool list_readable, std::string_view list, const std::string& key) {
  if (!list_readable) {
    return {2, ""};
  }
  std::string line;
  bool line_cut = false;  // a zero byte has ended this line's text
  auto line_matches = [&]() -> bool {
    std::size_t i = 0;
    while (i < line.size() && white(line[i])) {
      ++i;
    }
    const std::string text = line.substr(i);
    std::string name;
    if (!text.empty() && text[0] == '"') {
      const std::size_t close = text.find('"', 1);
      if (close == std::string::npos) {
        return false;
      }
      name = text.substr(1, close - 1);
    } else {
      std::size_t end = 0;
      while (end < text.size() && !white(text[end])) {
        ++end;
      }
      name = text.substr(0, end);
    }
    if (name.empty() || name != key) {
      return false;
    }
    line = text;
    return true;
  };
  for (const char c : list) {
    if (c == '\x1a') {
      break;
    }
    if (c == '\r') {
      continue;
    }
    if (c == '\n') {
      if (line_matches()) {
        return {0, line};
      }
      line.clear();
      line_cut = false;
      continue;
    }
    if (c == '\0') {
      line_cut = true;
    }
    if (!line_cut) {
      line += c;
    }
  }
  if (line_matches()) {
    return {0, line};
  }
  return {1, ""};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty()) {
    return 0;
  }
  const unsigned choice = static_cast<unsigned char>(input.front()) % 5;
  input.remove_prefix(1);
  const std::size_t line_end = input.find('\n');
  std::string key(input.substr(0, line_end));
  const std::string_view list =
      line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1);
  // The key is the file's name: no directory in it.
  std::string name;
  for (const char c : key) {
    if (c != '/' && c != '\\') {
      name += c;
    }
  }

  velm::FakePlatform fake;
  static const char* const list_names[] = {"DESCRIPT.ION", "descript.ion", "Descript.Ion", nullptr,
                                           "DESCRIPT.ION"};
  if (list_names[choice] != nullptr) {
    fake.add_file(std::string("/src/") + list_names[choice], std::string(list));
  }
  if (choice == 4) {
    fake.unreadable.insert("/src/DESCRIPT.ION");
  }
  const Lookup expected = model(choice < 3, list, name);

  // Two files of the name: both get the entry of its first line.
  const std::string path = "/src/" + name;
  std::string entries[2];
  bool found[2] = {false, false};
  std::vector<velm::FileStatus> lists;
  velm::read_descriptions(
      fake, {path, path}, {0, 1},
      [&](std::size_t row, std::string entry) {
        if (found[row]) {
          std::abort();  // one entry per row
        }
        found[row] = true;
        entries[row] = std::move(entry);
      },
      lists);
  if (lists.size() > 1) {
    std::abort();
  }
  for (std::size_t row = 0; row < 2; ++row) {
    const int result = found[row] ? 0 : lists.empty() ? 2 : 1;
    if (result != expected.result || entries[row] != (result == 0 ? expected.entry : "")) {
      std::abort();
    }
  }
  return 0;
}
