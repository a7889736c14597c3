#include "restore/piece_joins.h"

#include <cerrno>

#include "names/paths.h"

namespace velm {

Status PieceJoin::open() {
  if (file_.is_open()) {
    return {};
  }
  Result<FileHandle> opened = files_.open_new_file(directory_);
  if (!opened) {
    return fail(opened.error());
  }
  file_ = std::move(*opened);
  return {};
}

Status PieceJoin::add(const PieceRecord& record, std::uint64_t size, std::int64_t modified,
                      std::int64_t disk, const FileData& data) {
  if (record.file_bytes != file_bytes_ || record.offset + size > file_bytes_ ||
      record.offset + size < record.offset) {
    disagree_ = true;
    return {};
  }
  if (const Status opened = open(); !opened) {
    return opened;
  }
  std::uint64_t at = record.offset;
  Status written;
  const Status read = data([&](std::string_view part) {
    written = files_.write_at(file_, at, part);
    at += part.size();
    return written.ok();
  });
  if (!read) {
    return read;
  }
  if (!written) {
    return written;
  }
  pieces_[record.number] = {.name = record.piece,
                            .offset = record.offset,
                            .size = size,
                            .modified = modified,
                            .disk = disk};
  return {};
}

PieceJoin::Outcome PieceJoin::check() const {
  if (disagree_ || pieces_.empty()) {
    return {.kind = Outcome::disagree};
  }
  const std::uint32_t highest = pieces_.rbegin()->first;
  for (std::uint32_t number = 1; number <= highest; ++number) {
    if (pieces_.count(number) == 0) {
      return {.kind = Outcome::piece_missing, .missing = number};
    }
  }
  // Each piece begins where the one before ends, the last ends with the file, and each one
  // between the first and the last is as large as the others.
  std::uint64_t end = 0;
  std::uint64_t middle = 0;
  for (const auto& [number, piece] : pieces_) {
    if (piece.offset != end) {
      return {.kind = Outcome::disagree};
    }
    if (number != 1 && number != highest) {
      if (middle != 0 && piece.size != middle) {
        return {.kind = Outcome::disagree};
      }
      middle = piece.size;
    }
    end += piece.size;
  }
  if (end != file_bytes_) {
    // The last piece is not there: the highest number is one below it.
    return {.kind = Outcome::piece_missing, .missing = highest + 1};
  }
  return {};
}

PieceJoin::Outcome PieceJoin::finish(
    const std::function<void(const std::string& path, int error)>& kept) {
  Outcome outcome = check();
  if (outcome.kind == Outcome::joined) {
    const Status named =
        files_.name_new_file(file_, join_path(directory_, name_), pieces_.at(1).modified);
    if (!named) {
      outcome.kind = named.error() == EEXIST ? Outcome::not_replaced : Outcome::failed;
      outcome.error = named.error();
    }
    file_.reset();
    return outcome;
  }
  // The pieces as they are: each a file of its own name, out of the join.
  for (const auto& [number, piece] : pieces_) {
    const std::string path = join_path(directory_, piece.name);
    Result<FileHandle> own = files_.open_new_file(directory_);
    Status done = own ? Status() : Status(fail(own.error()));
    if (done && piece.size != 0) {
      done = files_.copy_range(file_, piece.offset, *own, 0, piece.size);
    }
    if (done) {
      done = files_.name_new_file(*own, path, piece.modified);
    }
    if (done) {
      ++outcome.pieces_kept;
    }
    kept(path, done ? 0 : done.error());
  }
  file_.reset();
  return outcome;
}

}  // namespace velm
