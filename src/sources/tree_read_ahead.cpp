#include "sources/tree_read_ahead.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "descriptions/list_file.h"

namespace velm {

namespace {

// How much the reading ahead may hold that the walk has not taken, in bytes: past it, the walk
// reads the folders between itself and the reading ahead on its own.
constexpr std::size_t most_bytes_ahead = std::size_t{1024} << 20;

std::string path_in(std::string_view folder, std::string_view name) {
  std::string path(folder);
  path += '/';
  path += name;
  return path;
}

// Whether `path` is `folder` or lies below it.
bool within(std::string_view path, std::string_view folder) {
  return path.substr(0, folder.size()) == folder &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

// A list read ahead is held whole up to this size; the walk reads a longer one itself.
constexpr std::size_t most_list_bytes = 1 << 20;

// Whether the walk examines an entry of this name and kind as it reads its folder (see
// Walker::read_folder): the entries that are not folders, and the spellings of the list's name
// (which it examines once it has read the list).
bool examined_by_walk(std::string_view name, EntryKind kind) {
  if (kind == EntryKind::directory || kind == EntryKind::other) {
    return false;
  }
  return is_description_list(name) || !is_never_distributed(name);
}

}  // namespace

// The platform as the walk asks it: each folder the walk opens is known by its path, and its
// listing and the examination of its entries come from the reading ahead when they are there.
class TreeReadAhead::Asking final : public Files {
 public:
  Asking(TreeReadAhead& ahead, Files& files) : ahead_(ahead), files_(files) {}

  Result<DirectoryHandle> open_directory(const std::string& path) override {
    Result<DirectoryHandle> dir = files_.open_directory(path);
    if (dir) {
      opened(*dir, path);
    }
    return dir;
  }
  Result<DirectoryHandle> open_subdirectory(const DirectoryHandle& parent,
                                            std::string_view name) override {
    Result<DirectoryHandle> dir = files_.open_subdirectory(parent, name);
    if (dir) {
      const auto above = open_.find(parent.id());
      opened(*dir, above == open_.end() || above->second.path.empty()
                       ? std::string()
                       : path_in(above->second.path, name));
    }
    return dir;
  }
  FileStatus stat_directory(const DirectoryHandle& dir) override {
    const FileStatus status = files_.stat_directory(dir);
    if (const auto known = open_.find(dir.id()); known != open_.end()) {
      known->second.folder = status;
    }
    return status;
  }
  Status list_entries(const DirectoryHandle& dir, const EntryReader& read) override {
    const auto known = open_.find(dir.id());
    if (known == open_.end() || known->second.path.empty() || !known->second.folder) {
      return files_.list_entries(dir, read);
    }
    Open& folder = known->second;
    std::unique_ptr<Listing> listing = ahead_.take(folder.path);
    if (!listing || !same_file(listing->folder, *folder.folder)) {
      return files_.list_entries(dir, read);
    }
    for (const Listing::Entry& entry : listing->entries) {
      read(listing->name(entry), entry.kind);
    }
    const Status listed = listing->listed;
    folder.by_name.clear();
    for (std::uint32_t i = 0; i < listing->entries.size(); ++i) {
      if (listing->entries[i].examined) {
        folder.by_name.push_back(i);
      }
    }
    std::sort(folder.by_name.begin(), folder.by_name.end(), [&](std::uint32_t a, std::uint32_t b) {
      return listing->name(listing->entries[a]) < listing->name(listing->entries[b]);
    });
    folder.listing = std::move(listing);
    return listed;
  }
  Result<EntryStatus> stat_entry(const DirectoryHandle& dir, std::string_view name) override {
    if (const auto known = open_.find(dir.id());
        known != open_.end() && known->second.listing != nullptr) {
      const Open& folder = known->second;
      const Listing& listing = *folder.listing;
      const auto at = std::lower_bound(folder.by_name.begin(), folder.by_name.end(), name,
                                       [&](std::uint32_t i, std::string_view n) {
                                         return listing.name(listing.entries[i]) < n;
                                       });
      if (at != folder.by_name.end() && listing.name(listing.entries[*at]) == name) {
        return *listing.entries[*at].examined;
      }
    }
    return files_.stat_entry(dir, name);
  }

  FileStatus stat_path(const std::string& path) override { return files_.stat_path(path); }
  std::vector<DirectoryEntry> list_directory(const std::string& dir) override {
    return files_.list_directory(dir);
  }
  Status read_pieces(const std::string& path, const PieceReader& read) override {
    return files_.read_pieces(path, read);
  }
  Status read_from_disk(const std::string& path, const PieceReader& read) override {
    return files_.read_from_disk(path, read);
  }
  Status read_stream(const std::string& path, const PieceReader& read) override {
    return files_.read_stream(path, read);
  }
  Result<std::string> read_file_end(const std::string& path, std::size_t bytes) override {
    return files_.read_file_end(path, bytes);
  }
  Result<Appended> append_file(const std::string& path, std::string_view bytes) override {
    return files_.append_file(path, bytes);
  }
  Status truncate_path(const std::string& path, std::uint64_t length) override {
    return files_.truncate_path(path, length);
  }
  Status remove_file(const std::string& path) override { return files_.remove_file(path); }
  Result<std::string> read_link(const std::string& path) override { return files_.read_link(path); }
  std::string mount_table() override { return files_.mount_table(); }
  Result<Allocation> query_allocation(const std::string& dir) override {
    return files_.query_allocation(dir);
  }
  Status copy_file(const std::string& source, const std::string& target,
                   const std::optional<Measured>& measured, CopyProgress& progress) override {
    return files_.copy_file(source, target, measured, progress);
  }
  Status rewrite_file(const std::string& path, std::string_view bytes) override {
    return files_.rewrite_file(path, bytes);
  }
  Status rename_no_replace(const std::string& from, const std::string& to) override {
    return files_.rename_no_replace(from, to);
  }
  bool forbids_replacing(const std::string& path) override {
    return files_.forbids_replacing(path);
  }
  Status make_directory(const std::string& path) override { return files_.make_directory(path); }
  Status set_modified_time(const std::string& path, std::int64_t seconds) override {
    return files_.set_modified_time(path, seconds);
  }
  Status read_entry_pieces(const DirectoryHandle& dir, std::string_view name,
                           const PieceReader& read) override {
    if (const auto known = open_.find(dir.id());
        known != open_.end() && known->second.listing != nullptr) {
      for (const Listing::List& list : known->second.listing->lists) {
        if (list.name == name) {
          if (!list.bytes.empty()) {
            read(list.bytes);
          }
          return list.read;
        }
      }
    }
    return files_.read_entry_pieces(dir, name, read);
  }
  // The handles are the platform's own: they close there.
  void close_directory(int id) override { files_.close_directory(id); }

 private:
  // A folder the walk opened, by the platform's number of it (numbers come back once closed:
  // each opening says anew what its number is).
  struct Open {
    std::string path;  // "" when not known
    std::optional<FileStatus> folder;
    std::unique_ptr<Listing> listing;    // what was read ahead of it, once listed
    std::vector<std::uint32_t> by_name;  // the entries examined, by name
  };

  void opened(const DirectoryHandle& dir, std::string path) {
    open_[dir.id()] = Open{.path = std::move(path), .folder = {}, .listing = {}, .by_name = {}};
  }

  TreeReadAhead& ahead_;
  Files& files_;
  std::unordered_map<int, Open> open_;
};

TreeReadAhead::TreeReadAhead(Files& files, std::vector<std::string> words)
    : files_(files), words_(std::move(words)), asking_(std::make_unique<Asking>(*this, files)) {}

TreeReadAhead::~TreeReadAhead() = default;

Files& TreeReadAhead::files() { return *asking_; }

std::unique_ptr<TreeReadAhead::Listing> TreeReadAhead::read_folder(const std::string& path,
                                                                   bool examine) {
  Result<DirectoryHandle> dir = files_.open_directory(path);
  if (!dir) {
    return nullptr;
  }
  auto listing = std::make_unique<Listing>();
  listing->folder = files_.stat_directory(*dir);
  listing->listed = files_.list_entries(*dir, [&](std::string_view name, EntryKind kind) {
    listing->entries.push_back({static_cast<std::uint32_t>(listing->names.size()),
                                static_cast<std::uint32_t>(name.size()), kind, std::nullopt});
    listing->names.append(name);
  });
  for (Listing::Entry& entry : listing->entries) {
    // Else only what tells a folder from a file.
    const bool wanted =
        examine ? examined_by_walk(listing->name(entry), entry.kind)
                : entry.kind == EntryKind::symbolic_link || entry.kind == EntryKind::unknown;
    if (wanted) {
      entry.examined = files_.stat_entry(*dir, listing->name(entry));
    }
    const bool regular = entry.examined && entry.examined->ok() &&
                         (*entry.examined)->status.kind == FileKind::regular;
    if (examine && regular && is_description_list(listing->name(entry))) {
      Listing::List list{.name = std::string(listing->name(entry)), .bytes = {}, .read = {}};
      bool whole = true;
      list.read = files_.read_entry_pieces(*dir, list.name, [&](std::string_view piece) {
        whole = list.bytes.size() + piece.size() <= most_list_bytes;
        if (whole) {
          list.bytes.append(piece);
        }
        return whole;
      });
      if (whole) {
        listing->lists.push_back(std::move(list));
      }
    }
  }
  return listing;
}

std::unique_ptr<TreeReadAhead::Listing> TreeReadAhead::take(const std::string& path) {
  std::unique_lock lock(mutex_);
  walking_ = true;
  walker_at_ = path;
  const auto found = slots_.find(path);
  if (found == slots_.end()) {
    slots_.emplace(path, Slot{.state = State::taken, .listing = nullptr});
    return nullptr;
  }
  changed_.wait(lock, [&] {
    const auto slot = slots_.find(path);
    return slot == slots_.end() || slot->second.state != State::reading;
  });
  const auto slot = slots_.find(path);
  if (slot == slots_.end() || slot->second.state != State::ready) {
    return nullptr;
  }
  std::unique_ptr<Listing> listing = std::move(slot->second.listing);
  slots_.erase(slot);
  bytes_ahead_ -= listing->bytes();
  changed_.notify_all();
  return listing;
}

void TreeReadAhead::walk_done() {
  const std::lock_guard lock(mutex_);
  done_ = true;
  changed_.notify_all();
}

void TreeReadAhead::read_ahead() {
  try {
    // The walk goes through the folders from the first, reading each before those below it;
    // the reading ahead goes from the last, each folder before those below it too, the last
    // of them first. Where the two meet, all is read: the walk reads the rest itself.
    std::vector<std::string> pending;  // the next on top
    for (const std::string& word : words_) {
      if (!word.empty() && files_.stat_path(word).kind == FileKind::directory) {
        pending.push_back(word);
      }
    }
    while (!pending.empty()) {
      const std::string path = std::move(pending.back());
      pending.pop_back();
      bool examine = true;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return done_ || !walking_ || bytes_ahead_ < most_bytes_ahead; });
        if (done_) {
          return;
        }
        const auto [slot, made] = slots_.try_emplace(path);
        if (!made) {
          if (slot->second.state != State::taken) {
            continue;  // a folder named twice, read already
          }
          // The walk has come this far. Past it, every folder left comes before it; while it is
          // below, the folders it has yet to come to are wanted.
          if (!within(walker_at_, path)) {
            return;
          }
          slots_.erase(slot);
          examine = false;
        }
      }
      std::unique_ptr<Listing> listing = read_folder(path, examine);
      if (listing) {
        std::vector<std::string_view> below;
        for (const Listing::Entry& entry : listing->entries) {
          const std::string_view name = listing->name(entry);
          const bool folder = entry.kind == EntryKind::directory ||
                              (entry.examined && entry.examined->ok() && !(*entry.examined)->link &&
                               (*entry.examined)->status.kind == FileKind::directory);
          if (folder && !is_never_distributed(name)) {
            below.push_back(name);
          }
        }
        std::sort(below.begin(), below.end());
        for (const std::string_view name : below) {
          pending.push_back(path_in(path, name));
        }
      }
      if (!examine) {
        continue;
      }
      const std::lock_guard lock(mutex_);
      const auto slot = slots_.find(path);
      if (listing) {
        bytes_ahead_ += listing->bytes();
        slot->second.listing = std::move(listing);
        slot->second.state = State::ready;
      } else {
        slots_.erase(slot);
      }
      changed_.notify_all();
    }
  } catch (const std::bad_alloc&) {
    // Memory ran short: the walk reads the rest itself.
    const std::lock_guard lock(mutex_);
    for (auto slot = slots_.begin(); slot != slots_.end();) {
      slot = slot->second.state == State::reading ? slots_.erase(slot) : std::next(slot);
    }
    changed_.notify_all();
  }
}

}  // namespace velm
