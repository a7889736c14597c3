#include "restore/restored_set.h"

#include <algorithm>
#include <cerrno>

#include "descriptions/list_file.h"
#include "descriptions/list_line.h"
#include "fat/names.h"
#include "names/paths.h"
#include "report/messages.h"

namespace velm {

namespace {

constexpr char end_of_file = '\x1a';

std::size_t depth_of(const std::string& path) {
  return path.empty() ? 0 : static_cast<std::size_t>(std::count(path.begin(), path.end(), '/')) + 1;
}

}  // namespace

std::string RestoredSet::below(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

std::string RestoredSet::target(const std::string& path) const {
  return path.empty() ? folder_ : join_path(folder_, path);
}

void RestoredSet::begin_disk(std::int64_t number) {
  disk_ = number;
  records_.clear();
}

bool RestoredSet::enter_folder(const std::string& path, std::int64_t modified) {
  if (path.empty()) {
    return true;
  }
  const auto known = folders_.find(path);
  if (known != folders_.end()) {
    return known->second.usable;
  }
  Folder folder{.made = false, .usable = true, .modified = modified, .depth = depth_of(path)};
  const std::string made = target(path);
  if (const Status done = platform_.make_directory(made); done) {
    folder.made = true;
    ++made_folders_;
  } else if (done.error() != EEXIST || platform_.stat_path(made).kind != FileKind::directory) {
    folder.usable = false;
    report_.warn(messages::cannot_restore(made, done.error() == EEXIST ? ENOTDIR : done.error()));
  }
  return folders_.emplace(path, folder).first->second.usable;
}

void RestoredSet::folder_lists(const std::string& path, std::string_view descriptions,
                               std::int64_t descriptions_modified, std::string_view pieces) {
  for (PieceRecord& record : piece_records(pieces)) {
    std::string piece_path = below(path, record.piece);
    records_.emplace(std::move(piece_path), std::move(record));
  }
  if (descriptions.empty()) {
    return;
  }
  List& list = lists_[path];
  if (list.lines.empty()) {
    list.modified = descriptions_modified;
  }
  descriptions = descriptions.substr(0, descriptions.find(end_of_file));
  for (std::size_t begin = 0; begin < descriptions.size();) {
    const std::size_t feed = std::min(descriptions.find('\n', begin), descriptions.size());
    std::size_t end = feed;
    while (end > begin && descriptions[end - 1] == '\r') {
      --end;
    }
    const std::string_view text = descriptions.substr(begin, end - begin);
    begin = feed + 1;
    const std::optional<std::string> name = line_name(text);
    // One line per name, the first one the disks give; a line that names nothing, once.
    std::string key;
    if (name) {
      key = fat::long_name_key(*name);
    } else {
      key.push_back('\n');
      key.append(text);
    }
    if (!list.names.insert(std::move(key)).second) {
      continue;
    }
    Line line{.text = std::string(text), .piece = {}, .joined = {}};
    if (name) {
      if (const auto record = records_.find(below(path, *name));
          record != records_.end() && record->second.number == 1) {
        line.piece = *name;
        line.joined = below(path, record->second.file);
        list.names.insert(fat::long_name_key(record->second.file));
      }
    }
    list.lines.push_back(std::move(line));
  }
}

void RestoredSet::file(const std::string& path, const std::string& name, std::uint64_t size,
                       std::int64_t modified, const FileData& data) {
  const std::string file_path = below(path, name);
  // Only what velm recorded as a piece when it cut it is joined.
  if (const auto record = records_.find(file_path); record != records_.end()) {
    join_piece(path, record->second, size, modified, data);
    return;
  }
  restore_file(file_path, size, modified, data);
}

void RestoredSet::restore_file(const std::string& path, std::uint64_t size, std::int64_t modified,
                               const FileData& data) {
  if (const auto earlier = files_.find(path); earlier != files_.end()) {
    report_.warn(messages::held_before(path, disk_, earlier->second));
    return;
  }
  files_.emplace(path, disk_);
  const std::string made = target(path);
  const std::size_t slash = made.rfind('/');
  Result<FileHandle> file =
      platform_.open_new_file(slash == std::string::npos ? std::string() : made.substr(0, slash));
  Status done = file ? Status() : Status(fail(file.error()));
  std::uint64_t at = 0;
  if (done) {
    Status written;
    done = data([&](std::string_view part) {
      written = platform_.write_at(*file, at, part);
      at += part.size();
      return written.ok();
    });
    if (done && !written) {
      done = written;
    }
  }
  if (done) {
    done = platform_.name_new_file(*file, made, modified);
  }
  if (!done) {
    report_.warn(done.error() == EEXIST ? messages::not_replaced(made)
                                        : messages::cannot_restore(made, done.error()));
    return;
  }
  ++restored_files_;
  report_.restored(path, size);
}

void RestoredSet::join_piece(const std::string& folder, const PieceRecord& record,
                             std::uint64_t size, std::int64_t modified, const FileData& data) {
  const std::string file_path = below(folder, record.file);
  std::unique_ptr<PieceJoin>& join = joins_[file_path];
  if (!join) {
    join = std::make_unique<PieceJoin>(platform_, target(folder), record.file, record.file_bytes);
  }
  const std::string piece_path = below(folder, record.piece);
  if (join->has(record.number)) {
    report_.warn(messages::held_before(piece_path, disk_, join->disk_of(record.number)));
    return;
  }
  if (const Status added = join->add(record, size, modified, disk_, data); !added) {
    report_.warn(messages::cannot_restore(target(piece_path), added.error()));
    return;
  }
  ++pieces_;
  report_.restored(piece_path, size);
}

void RestoredSet::finish() {
  std::unordered_set<std::string> joined;
  for (auto& [path, join] : joins_) {
    const PieceJoin::Outcome outcome = join->finish([&](const std::string& kept, int error) {
      if (error != 0) {
        report_.warn(error == EEXIST ? messages::not_replaced(kept)
                                     : messages::cannot_restore(kept, error));
      }
    });
    switch (outcome.kind) {
      case PieceJoin::Outcome::joined:
        ++joined_;
        joined.insert(path);
        break;
      case PieceJoin::Outcome::piece_missing:
        report_.warn(messages::piece_missing(target(path), outcome.missing));
        break;
      case PieceJoin::Outcome::disagree:
        report_.warn(messages::pieces_disagree(target(path)));
        break;
      case PieceJoin::Outcome::not_replaced:
        report_.warn(messages::not_replaced(target(path)));
        break;
      case PieceJoin::Outcome::failed:
        report_.warn(messages::cannot_restore(target(path), outcome.error));
        break;
    }
  }
  joins_.clear();
  // The first piece's line names the joined file; a set left in pieces keeps it as it is.
  for (auto& [path, list] : lists_) {
    for (Line& line : list.lines) {
      if (!line.piece.empty() && joined.count(line.joined) != 0) {
        line.text =
            entry_renamed(line.text, line.piece, line.joined.substr(line.joined.rfind('/') + 1));
      }
    }
  }
  write_lists();
  // The deepest first: a folder's time is set once nothing more changes in it.
  std::vector<std::pair<const std::string*, const Folder*>> made;
  for (const auto& [path, folder] : folders_) {
    if (folder.made) {
      made.emplace_back(&path, &folder);
    }
  }
  std::sort(made.begin(), made.end(), [](const auto& a, const auto& b) {
    return a.second->depth != b.second->depth ? a.second->depth > b.second->depth
                                              : *a.first < *b.first;
  });
  for (const auto& [path, folder] : made) {
    (void)platform_.set_modified_time(target(*path), folder->modified);
  }
  report_.summary(restored_files_, made_folders_, pieces_, joined_, folder_);
}

void RestoredSet::write_lists() {
  for (const auto& [path, list] : lists_) {
    if (const auto folder = folders_.find(path);
        folder != folders_.end() && !folder->second.usable) {
      continue;
    }
    std::string text;
    for (const Line& line : list.lines) {
      text += line.text;
      text += "\r\n";
    }
    const std::string made = target(below(path, std::string(description_list_name)));
    Result<FileHandle> file = platform_.open_new_file(target(path));
    Status done = file ? platform_.write_at(*file, 0, text) : Status(fail(file.error()));
    if (done) {
      done = platform_.name_new_file(*file, made, list.modified);
    }
    if (!done) {
      report_.warn(done.error() == EEXIST ? messages::not_replaced(made)
                                          : messages::cannot_restore(made, done.error()));
    }
  }
}

}  // namespace velm
