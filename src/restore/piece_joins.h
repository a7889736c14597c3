// The pieces of --split joined again as a restore meets them, whatever disk
// each is on: each written at its place in the file as it comes, the file
// named once every piece is there and they agree.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "descriptions/piece_records.h"
#include "os/platform.h"

namespace velm {

// Calls read with successive parts of a file of a disk; errno when they cannot be read.
using FileData = std::function<Status(const PieceReader& read)>;

struct JoinedPiece {
  std::string name;  // its name on the disk: "big.iso.001"
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // seconds since 1970
  std::int64_t disk = 0;
};

// One file's pieces, written into a new file without a name until the file is whole.
class PieceJoin {
 public:
  // The file `name` in `directory` (the folder below the restore folder, which exists).
  PieceJoin(OpenFiles& files, std::string directory, std::string name, std::uint64_t file_bytes)
      : files_(files),
        directory_(std::move(directory)),
        name_(std::move(name)),
        file_bytes_(file_bytes) {}

  bool has(std::uint32_t number) const { return pieces_.count(number) != 0; }
  // The disk that gave the piece of that number.
  std::int64_t disk_of(std::uint32_t number) const { return pieces_.at(number).disk; }
  // Writes a piece at its place; errno when it cannot be written. A record that does not agree
  // with the others' (another size of the file, a place past its end) makes the join fail.
  Status add(const PieceRecord& record, std::uint64_t size, std::int64_t modified,
             std::int64_t disk, const FileData& data);

  // What became of the join at the end.
  struct Outcome {
    enum Kind { joined, piece_missing, disagree, not_replaced, failed };
    Kind kind = joined;
    std::uint32_t missing = 0;  // the first number missing
    int error = 0;
    std::int64_t pieces_kept = 0;  // pieces restored as files of their own instead
  };
  // Names the whole file; or, when a piece is missing or the pieces disagree, restores each as
  // the file of its own name it is on its disk (`kept` is told each piece kept so, by path).
  Outcome finish(const std::function<void(const std::string& path, int error)>& kept);

 private:
  Status open();
  Outcome check() const;

  OpenFiles& files_;
  std::string directory_;
  std::string name_;
  std::uint64_t file_bytes_;
  bool disagree_ = false;
  FileHandle file_;
  std::map<std::uint32_t, JoinedPiece> pieces_;
};

}  // namespace velm
