#include "sources/unused_words.h"

#include <algorithm>

#include "descriptions/list_file.h"
#include "names/paths.h"
#include "report/messages.h"

namespace velm {

std::optional<UnusedReason> unused_reason(Files& files, const std::string& word, bool recursive) {
  const FileStatus status = word.empty() ? FileStatus{} : files.stat_path(word);
  if (status.kind == FileKind::absent) {
    return UnusedReason::not_found;
  }
  if (status.kind == FileKind::directory && !recursive) {
    return UnusedReason::directory;
  }
  // The name it would have on the disk.
  const std::optional<std::string_view> name =
      status.kind == FileKind::directory
          ? folder_name_of(word)
          : std::optional(std::string_view(word).substr(directory_of(word).size()));
  if (name && is_description_list(*name)) {
    return UnusedReason::description_list;
  }
  if (name && is_never_distributed(*name)) {
    return UnusedReason::hidden;
  }
  if (status.kind != FileKind::regular && status.kind != FileKind::directory) {
    return UnusedReason::not_regular;
  }
  return std::nullopt;
}

std::vector<UnusedWord> words_holding_nothing(const SourceTree& tree) {
  std::vector<UnusedWord> words;
  for (std::size_t index = disk_root + 1; index < tree.folders.size(); ++index) {
    const WalkedFolder& folder = tree.folders[index];
    if (folder.parent != disk_root || folder.name.length != 0 || folder.holds_anything) {
      continue;
    }
    std::string word(tree.name_text(folder.source));
    const bool unreadable =
        std::any_of(tree.warnings.begin(), tree.warnings.end(), [&](const SourceWarning& warning) {
          return warning.kind == SourceWarningKind::unreadable_directory && warning.path == word;
        });
    if (!unreadable) {
      words.push_back({std::move(word), UnusedReason::holds_nothing});
    }
  }
  return words;
}

std::string warning_text(const UnusedWord& unused) {
  switch (unused.reason) {
    case UnusedReason::not_found:
      break;
    case UnusedReason::directory:
      return messages::directory_without_r(unused.word);
    case UnusedReason::hidden:
      return messages::hidden_name(unused.word);
    case UnusedReason::description_list:
      return messages::description_list_named(unused.word);
    case UnusedReason::not_regular:
      return messages::not_regular_file(unused.word);
    case UnusedReason::holds_nothing:
      return messages::holds_nothing(unused.word);
  }
  return messages::not_found(unused.word);
}

}  // namespace velm
