#include "sources/tree_walk.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "descriptions/description_lookup.h"
#include "descriptions/folder_descriptions.h"
#include "descriptions/list_file.h"
#include "names/paths.h"
#include "sources/source_files.h"
#include "sources/tree_read_ahead.h"

namespace velm {

namespace {

// The record of a folder the walk opened: `status` as stat_directory gave it.
WalkedFolder walked_folder(TextSpan source, TextSpan name, TextSpan description,
                           const FileStatus& status, std::uint32_t parent) {
  WalkedFolder record;
  record.source = source;
  record.name = name;
  record.description = description;
  record.modified = status.modified;
  record.device = status.device;
  record.inode = status.inode;
  record.parent = parent;
  return record;
}

constexpr std::size_t most_indexed = std::numeric_limits<std::uint32_t>::max();

template <typename Row>
void check_room(const std::vector<Row>& rows) {
  if (rows.size() >= most_indexed) {
    throw std::bad_alloc();
  }
}

// An entry as the listing gave it, its name in the listing's texts.
struct Listed {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  EntryKind kind = EntryKind::unknown;
};

// A folder found in its parent, walked once the folders before it are.
struct Pending {
  TextSpan name;
  TextSpan description;
};

// A directory being walked: open while the walk is below it.
struct Level {
  DirectoryHandle dir;
  std::uint32_t folder = disk_root;
  FileStatus status;
  std::vector<Pending> subfolders;  // sorted by name
  std::size_t next = 0;             // the next subfolder to walk
};

// A folder named by a path word, walked once the files named directly are
// measured.
struct NamedFolder {
  std::size_t word = 0;  // its index among the path words
  TextSpan source;
  TextSpan name;
  TextSpan description;
};

class Walker {
 public:
  explicit Walker(Files& files) : files_(files) {}

  SourceTree walk(std::vector<std::string> words);

 private:
  std::string_view text(TextSpan span) const { return tree_.name_text(span); }
  std::string_view listed_name(const Listed& entry) const {
    return std::string_view(listed_names_).substr(entry.offset, entry.length);
  }
  std::string path_in(std::uint32_t folder, std::string_view name) const {
    return join_path(tree_.folder_source_path(folder), name);
  }
  void warn(SourceWarningKind kind, std::string path, int error = 0);
  std::uint32_t add_folder(const WalkedFolder& folder);
  void walk_folder(DirectoryHandle dir, std::uint32_t folder, const FileStatus& status);
  void read_folder(Level& level);
  void describe_folder(Level& level);
  std::optional<std::string_view> list_of(const Level& level);

  Files& files_;
  SourceTree tree_;
  std::set<std::pair<SourceWarningKind, std::string>> warned_;
  // The listing of the folder being read.
  std::string listed_names_;
  std::vector<Listed> listed_;
  std::vector<Listed> lists_;  // the spellings of the description list's name
  std::vector<std::string_view> wanted_;
};

void Walker::warn(SourceWarningKind kind, std::string path, int error) {
  if (warned_.emplace(kind, path).second) {
    tree_.warnings.push_back({kind, std::move(path), error, {}});
  }
}

std::uint32_t Walker::add_folder(const WalkedFolder& folder) {
  check_room(tree_.folders);
  tree_.folders.push_back(folder);
  tree_.folders[folder.parent].holds_anything = true;
  return static_cast<std::uint32_t>(tree_.folders.size() - 1);
}

SourceTree Walker::walk(std::vector<std::string> words) {
  tree_.folders.emplace_back();  // the root of the disk
  std::vector<NamedFolder> named;
  std::vector<std::size_t> rows;  // the words whose entries are looked up
  // Where the entry of each such word goes: a file of the root or a folder of named.
  struct Target {
    bool folder = false;
    std::uint32_t index = 0;
  };
  std::vector<Target> targets(words.size());
  for (std::size_t row = 0; row < words.size(); ++row) {
    const std::string& word = words[row];
    if (word.empty()) {
      continue;  // names nothing
    }
    if (const std::optional<FileStatus> file = find_file(files_, word)) {
      check_room(tree_.files);
      tree_.files.push_back({file->size,
                             file->modified_ns,
                             file->device,
                             file->inode,
                             keep_text(tree_.names, word),
                             {},
                             disk_root,
                             file->readable});
      rows.push_back(row);
      targets[row] = {false, static_cast<std::uint32_t>(tree_.files.size() - 1)};
      continue;
    }
    if (files_.stat_path(word).kind != FileKind::directory) {
      continue;
    }
    const std::optional<std::string_view> name = folder_name_of(word);
    if (name && is_never_distributed(*name)) {
      continue;
    }
    NamedFolder folder{row, keep_text(tree_.names, word), {}, {}};
    if (name) {
      const auto start = static_cast<std::uint32_t>(name->data() - word.data());
      folder.name = {folder.source.offset + start, static_cast<std::uint32_t>(name->size())};
      rows.push_back(row);
      targets[row] = {true, static_cast<std::uint32_t>(named.size())};
      // Looked up as if the word named a file of the folder's name.
      words[row].resize(start + name->size());
    }
    named.push_back(folder);
  }
  WalkedFolder& root = tree_.folders[disk_root];
  root.file_count = static_cast<std::uint32_t>(tree_.files.size());
  root.holds_anything = root.file_count != 0;

  read_descriptions(
      files_, words, rows,
      [&](std::size_t row, std::string entry) {
        const Target target = targets[row];
        TextSpan& description =
            target.folder ? named[target.index].description : tree_.files[target.index].description;
        description = keep_text(tree_.descriptions, entry);
      },
      tree_.lists_read);
  std::vector<Target>().swap(targets);
  std::vector<std::size_t>().swap(rows);
  std::vector<std::string>().swap(words);  // their texts are in the tree's names

  for (const NamedFolder& folder : named) {
    const std::string word(text(folder.source));
    Result<DirectoryHandle> dir = files_.open_directory(word);
    if (!dir) {
      // Gone too, or no longer a directory, since it was examined: not read.
      warn(SourceWarningKind::unreadable_directory, word, dir.error());
      continue;
    }
    const FileStatus status = files_.stat_directory(*dir);
    walk_folder(std::move(*dir),
                add_folder(walked_folder(folder.source, folder.name, folder.description, status,
                                         disk_root)),
                status);
  }
  return std::move(tree_);
}

void Walker::walk_folder(DirectoryHandle dir, std::uint32_t folder, const FileStatus& status) {
  std::vector<Level> levels;
  levels.push_back({std::move(dir), folder, status, {}, 0});
  read_folder(levels.back());
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.subfolders.size()) {
      levels.pop_back();
      continue;
    }
    const Pending found = level.subfolders[level.next++];
    Result<DirectoryHandle> opened = files_.open_subdirectory(level.dir, text(found.name));
    if (!opened) {
      // Gone too, or replaced by another kind of entry, since it was listed: not read.
      warn(SourceWarningKind::unreadable_directory, path_in(level.folder, text(found.name)),
           opened.error());
      continue;
    }
    const FileStatus sub = files_.stat_directory(*opened);
    // Links are not followed, but a directory mounted below itself would
    // still lead back up.
    if (std::any_of(levels.begin(), levels.end(),
                    [&](const Level& above) { return same_file(above.status, sub); })) {
      warn(SourceWarningKind::unreadable_directory, path_in(level.folder, text(found.name)), ELOOP);
      continue;
    }
    const std::uint32_t child =
        add_folder(walked_folder(found.name, found.name, found.description, sub, level.folder));
    levels.push_back({std::move(*opened), child, sub, {}, 0});
    read_folder(levels.back());
  }
}

void Walker::read_folder(Level& level) {
  listed_names_.clear();
  listed_.clear();
  lists_.clear();
  const Status listing = files_.list_entries(level.dir, [&](std::string_view name, EntryKind kind) {
    const bool list = is_description_list(name);
    if (kind == EntryKind::other || (!list && is_never_distributed(name))) {
      return;
    }
    const Listed entry{static_cast<std::uint32_t>(listed_names_.size()),
                       static_cast<std::uint32_t>(name.size()), kind};
    listed_names_.append(name);
    (list ? lists_ : listed_).push_back(entry);
  });
  if (!listing) {
    warn(SourceWarningKind::unreadable_directory, tree_.folder_source_path(level.folder),
         listing.error());
    tree_.folders[level.folder].read_failed = true;
  }
  for (const Listed& list : lists_) {
    if (list.kind == EntryKind::directory) {
      warn(SourceWarningKind::list_named_folder, path_in(level.folder, listed_name(list)));
    }
  }
  std::sort(listed_.begin(), listed_.end(),
            [&](const Listed& a, const Listed& b) { return listed_name(a) < listed_name(b); });
  const std::size_t first_file = tree_.files.size();
  int stat_error = 0;
  for (const Listed& entry : listed_) {
    const std::string_view name = listed_name(entry);
    if (entry.kind == EntryKind::directory) {
      level.subfolders.push_back({keep_text(tree_.names, name), {}});
      continue;
    }
    const Result<EntryStatus> found = files_.stat_entry(level.dir, name);
    if (!found) {
      if (found.error() != ENOENT && stat_error == 0) {
        stat_error = found.error();  // gone since the listing is no error
      }
      continue;
    }
    const FileStatus& status = found->status;
    if (status.kind == FileKind::regular) {
      check_room(tree_.files);
      tree_.files.push_back({status.size,
                             status.modified_ns,
                             status.device,
                             status.inode,
                             keep_text(tree_.names, name),
                             {},
                             level.folder,
                             status.readable});
    } else if (status.kind == FileKind::directory && found->link) {
      warn(SourceWarningKind::link_to_directory, path_in(level.folder, name));
    } else if (status.kind == FileKind::directory) {
      level.subfolders.push_back({keep_text(tree_.names, name), {}});
    } else if (status.kind == FileKind::absent && found->link) {
      warn(SourceWarningKind::dead_link, path_in(level.folder, name));
    }
  }
  WalkedFolder& folder = tree_.folders[level.folder];
  folder.first_file = static_cast<std::uint32_t>(first_file);
  folder.file_count = static_cast<std::uint32_t>(tree_.files.size() - first_file);
  folder.holds_anything = folder.file_count != 0;
  if (stat_error != 0) {
    warn(SourceWarningKind::unreadable_directory, tree_.folder_source_path(level.folder),
         stat_error);
    folder.read_failed = true;
  }
  describe_folder(level);
}

// The spelling of the list's name that velm reads, among those listed.
std::optional<std::string_view> Walker::list_of(const Level& level) {
  const DirectoryHandle& dir = level.dir;
  std::sort(lists_.begin(), lists_.end(), [&](const Listed& a, const Listed& b) {
    return reads_list_before(listed_name(a), listed_name(b));
  });
  for (const Listed& list : lists_) {
    const std::string_view name = listed_name(list);
    if (list.kind == EntryKind::regular) {
      return name;
    }
    if (list.kind == EntryKind::symbolic_link || list.kind == EntryKind::unknown) {
      const Result<EntryStatus> found = files_.stat_entry(dir, name);
      if (found && found->status.kind == FileKind::regular) {
        return name;
      }
      if (found && found->status.kind == FileKind::directory && !found->link) {
        warn(SourceWarningKind::list_named_folder, path_in(level.folder, name));
      }
    }
  }
  return std::nullopt;
}

void Walker::describe_folder(Level& level) {
  const std::optional<std::string_view> list = list_of(level);
  if (!list) {
    return;
  }
  const WalkedFolder& folder = tree_.folders[level.folder];
  wanted_.clear();
  for (std::size_t file = folder.first_file; file < folder.first_file + folder.file_count; ++file) {
    wanted_.push_back(text(tree_.files[file].source));
  }
  for (const Pending& sub : level.subfolders) {
    wanted_.push_back(text(sub.name));
  }
  const std::size_t first_file = folder.first_file;
  const std::size_t file_count = folder.file_count;
  const FileStatus read = read_folder_descriptions(
      files_, level.dir, *list, wanted_, [&](std::size_t index, std::string entry) {
        TextSpan& description = index < file_count
                                    ? tree_.files[first_file + index].description
                                    : level.subfolders[index - file_count].description;
        description = keep_text(tree_.descriptions, entry);
      });
  if (read.kind != FileKind::absent) {
    tree_.lists_read.push_back(read);
  }
}

}  // namespace

SourceTree walk_source_tree(Files& files, std::vector<std::string> path_words, Threads* threads) {
  if (threads == nullptr) {
    return Walker(files).walk(std::move(path_words));
  }
  TreeReadAhead ahead(files, path_words);
  SourceTree tree;
  threads->run_beside([&] { ahead.read_ahead(); },
                      [&] {
                        // However the walk ends, the reading ahead ends with it.
                        struct Ends {
                          TreeReadAhead& ahead;
                          ~Ends() { ahead.walk_done(); }
                        } ends{ahead};
                        tree = Walker(ahead.files()).walk(std::move(path_words));
                      });
  return tree;
}

}  // namespace velm
