// The walk of a tree read ahead on a second thread: while the walk's own
// thread goes through the tree from its first folder, another lists the
// folders from the last (each before the folders below it) and examines
// their entries, until the two meet; the walk finds the folders past that
// point read when it comes to them.
//
// The walk asks through files() as it would ask the platform, and finds
// what it would find: what was read ahead of a folder serves only a folder
// the walk opened at that path and that is the same one (device and inode)
// the reading ahead listed, and only once; anything else is asked of the
// platform. The rows, their order and every warning are the walk's own.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "os/platform.h"

namespace velm {

class TreeReadAhead {
 public:
  // For a walk of the path words through `files`; the words that name directories are read
  // ahead.
  TreeReadAhead(Files& files, std::vector<std::string> words);
  ~TreeReadAhead();
  TreeReadAhead(const TreeReadAhead&) = delete;
  TreeReadAhead& operator=(const TreeReadAhead&) = delete;

  // What the walk asks, from its own thread only.
  Files& files();
  // The second thread's work: returns once the walk is done, has come to what is read, or
  // every folder is read. What it holds that the walk has not taken stays bounded once the
  // walk has begun.
  void read_ahead();
  // The walk is done (or failed): nothing more is asked, and read_ahead() returns.
  void walk_done();

 private:
  class Asking;

  // What was read of one folder ahead of the walk.
  struct Listing {
    FileStatus folder;  // the folder listed
    std::string names;  // the entries' names, one after the other
    struct Entry {
      std::uint32_t offset = 0;
      std::uint32_t length = 0;
      EntryKind kind = EntryKind::unknown;
      std::optional<Result<EntryStatus>> examined;  // of the entries the walk examines
    };
    std::vector<Entry> entries;
    Status listed;  // how the listing ended
    // The description lists among them, read whole: the name, its bytes, how the read ended.
    struct List {
      std::string name;
      std::string bytes;
      Status read;
    };
    std::vector<List> lists;
    std::string_view name(const Entry& entry) const {
      return std::string_view(names).substr(entry.offset, entry.length);
    }
    // About the memory it holds.
    std::size_t bytes() const {
      std::size_t held = sizeof(Listing) + names.capacity() + entries.capacity() * sizeof(Entry);
      for (const List& list : lists) {
        held += sizeof(List) + list.name.capacity() + list.bytes.capacity();
      }
      return held;
    }
  };

  enum class State { reading, ready, taken };
  struct Slot {
    State state = State::reading;
    std::unique_ptr<Listing> listing;
  };

  // Lists one folder, with `examine` examining its entries as the walk would (else only what
  // tells a folder from a file); nullptr when it cannot be opened.
  std::unique_ptr<Listing> read_folder(const std::string& path, bool examine);
  // The walk takes what was read of the folder at path, waiting while it is being read; nullptr
  // when nothing was (the walk reads it itself, and the reading ahead skips it).
  std::unique_ptr<Listing> take(const std::string& path);

  Files& files_;
  std::vector<std::string> words_;
  std::unique_ptr<Asking> asking_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::unordered_map<std::string, Slot> slots_;
  std::size_t bytes_ahead_ = 0;  // held in listings read and not yet taken
  bool walking_ = false;
  std::string walker_at_;  // the folder the walk took last
  bool done_ = false;
};

}  // namespace velm
