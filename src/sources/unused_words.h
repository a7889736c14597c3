// The path words, typed or listed, that yield no file to copy, each named
// once with the reason.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "os/platform.h"
#include "sources/source_tree.h"

namespace velm {

struct UnusedWord {
  std::string word;
  UnusedReason reason = UnusedReason::not_found;
};

// Why the word yields nothing; nullopt when it names a file velm copies
// or, in a run with -r, a folder it takes (what the walk then finds in one
// without a name of its own is for words_holding_nothing to say).
std::optional<UnusedReason> unused_reason(Files& files, const std::string& word, bool recursive);

// The words of a walked tree that named a folder without a name of its own
// in which the walk found nothing to copy, a folder it could not read apart.
std::vector<UnusedWord> words_holding_nothing(const SourceTree& tree);

// The console text of its warning.
std::string warning_text(const UnusedWord& unused);

}  // namespace velm
