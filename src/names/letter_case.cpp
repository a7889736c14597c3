#include "names/letter_case.h"

namespace velm {

namespace {
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) {
      return false;
    }
  }
  return true;
}

std::string ascii_lower_case(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    c = velm::lower(c);
  }
  return lower;
}

}  // namespace velm
