// A path's directory and name: a path split joins back to itself, and a
// directory and a name joined split into the same directory and name again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "names/paths.h"

namespace {

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // Any text: split and joined again, it is the same text.
  const std::string_view directory = velm::directory_of(input);
  const std::string name = velm::file_name_of(input);
  require(velm::join_path(directory, name) == input);
  require(directory.empty() || directory.back() == '/');
  require(input.substr(0, directory.size()) == directory);
  require(name.find('/') == std::string::npos);

  // A directory and a name (the bytes up to the first zero byte, and the
  // rest without its slashes): joined, they split into the directory, with
  // the slash joining adds, and the name.
  const std::size_t zero = input.find('\0');
  const std::string_view some_directory = input.substr(0, zero);
  std::string some_name;
  if (zero != std::string_view::npos) {
    for (const char c : input.substr(zero + 1)) {
      if (c != '/') {
        some_name += c;
      }
    }
  }
  const std::string joined = velm::join_path(some_directory, some_name);
  std::string expected(some_directory);
  if (!expected.empty() && expected.back() != '/') {
    expected += '/';
  }
  require(velm::directory_of(joined) == expected);
  require(velm::file_name_of(joined) == some_name);
  return 0;
}
