// Test helper: command words as the user typed them (none from a pattern).
#pragma once

#include <string>
#include <vector>

#include "command/command_words.h"

namespace velm {

inline std::vector<CommandWord> typed(const std::vector<std::string>& texts) {
  std::vector<CommandWord> words;
  for (const std::string& text : texts) {
    words.push_back({text, false});
  }
  return words;
}

}  // namespace velm
