#include "sources/source_tree.h"

#include <algorithm>
#include <limits>
#include <new>

#include "names/paths.h"
#include "report/messages.h"
#include "sources/unused_words.h"

namespace velm {

namespace {

std::string_view span_of(const std::string& texts, TextSpan span) {
  return std::string_view(texts).substr(span.offset, span.length);
}

}  // namespace

TextSpan keep_text(std::string& texts, std::string_view text) {
  constexpr std::size_t most = std::numeric_limits<std::uint32_t>::max();
  if (texts.size() + text.size() > most) {
    throw std::bad_alloc();
  }
  const TextSpan span{static_cast<std::uint32_t>(texts.size()),
                      static_cast<std::uint32_t>(text.size())};
  texts.append(text);
  return span;
}

std::string warning_text(const SourceWarning& warning) {
  switch (warning.kind) {
    case SourceWarningKind::unused_word:
      return warning_text(UnusedWord{warning.path, warning.reason});
    case SourceWarningKind::link_to_directory:
      break;
    case SourceWarningKind::unreadable_directory:
      return messages::cannot_read_directory(warning.path, warning.error);
    case SourceWarningKind::same_fat_path:
      return messages::same_fat_path(warning.path, warning.other);
    case SourceWarningKind::list_named_folder:
      return messages::list_named_folder(warning.path);
    case SourceWarningKind::dead_link:
      return messages::link_to_nothing(warning.path);
    case SourceWarningKind::run_image:
      return messages::image_of_run(warning.path);
    case SourceWarningKind::piece_name_taken:
      return messages::piece_name_taken(warning.path, warning.other);
    case SourceWarningKind::too_many_pieces:
      return messages::too_many_pieces(warning.path);
    case SourceWarningKind::long_dos_paths:
      return messages::long_dos_paths(warning.error, warning.path);
  }
  return messages::link_not_followed(warning.path);
}

std::string_view SourceTree::name_text(TextSpan span) const { return span_of(names, span); }

std::string_view SourceTree::description_text(TextSpan span) const {
  return span_of(descriptions, span);
}

std::string SourceTree::folder_source_path(std::uint32_t folder) const {
  std::string path;
  append_folder_source_path(folder, path);
  return path;
}

void SourceTree::append_folder_source_path(std::uint32_t folder, std::string& path) const {
  std::vector<std::uint32_t> chain;
  for (std::uint32_t at = folder; at != no_folder; at = folders[at].parent) {
    chain.push_back(at);
  }
  for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
    if (!path.empty() && path.back() != '/') {
      path += '/';
    }
    path += name_text(folders[*at].source);
  }
}

std::string SourceTree::folder_disk_path(std::uint32_t folder) const {
  std::vector<std::uint32_t> chain;
  for (std::uint32_t at = folder; at != no_folder; at = folders[at].parent) {
    if (folders[at].name.length != 0) {
      chain.push_back(at);
    }
  }
  std::string path;
  for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
    if (!path.empty()) {
      path += '/';
    }
    path += name_text(folders[*at].name);
  }
  return path;
}

std::string SourceTree::file_source_path(std::size_t file) const {
  std::string path;
  path.reserve(64);
  append_folder_source_path(files[file].folder, path);
  if (!path.empty() && path.back() != '/') {
    path += '/';
  }
  path += name_text(files[file].source);
  return path;
}

std::string SourceTree::file_disk_path(std::size_t file) const {
  std::string path = folder_disk_path(files[file].folder);
  if (!path.empty()) {
    path += '/';
  }
  path += file_disk_name(file);
  return path;
}

std::string_view SourceTree::file_disk_name(std::size_t file) const {
  const std::string_view source = name_text(files[file].source);
  const auto slash = source.rfind('/');
  return slash == std::string_view::npos ? source : source.substr(slash + 1);
}

bool SourceTree::read_failed() const {
  return std::any_of(warnings.begin(), warnings.end(), [](const SourceWarning& warning) {
    return warning.kind == SourceWarningKind::unreadable_directory ||
           warning.kind == SourceWarningKind::list_named_folder ||
           warning.kind == SourceWarningKind::dead_link;
  });
}

void SourceTree::drop_file_entries() {
  std::string kept;
  for (WalkedFolder& folder : folders) {
    if (folder.description.length != 0) {
      folder.description = keep_text(kept, description_text(folder.description));
    }
  }
  for (WalkedFile& file : files) {
    file.description = {};
  }
  descriptions = std::move(kept);
  descriptions.shrink_to_fit();
}

void SourceTree::shrink_to_fit() {
  folders.shrink_to_fit();
  files.shrink_to_fit();
  names.shrink_to_fit();
  descriptions.shrink_to_fit();
}

}  // namespace velm
