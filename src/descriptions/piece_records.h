// The list beside the pieces of --split: on each disk, in the folder of the
// pieces it holds, one line per piece naming the piece, its number, where it
// begins in its file, the file's size and the file. A restore joins only what
// such a line records, so a user's own NAME.001 stays a file of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velm {

// Hidden, so that no file of a run (hidden files are never copied) ever has its name.
inline constexpr std::string_view piece_list_name = ".velm-pieces";

struct PieceRecord {
  std::string piece;  // its name on the disk: "big.iso.001"
  std::uint32_t number = 1;
  std::uint64_t offset = 0;      // where it begins in the file
  std::uint64_t file_bytes = 0;  // the whole file
  std::string file;              // the file's name: "big.iso"
  bool operator==(const PieceRecord&) const = default;
};

// The record as a line of the list, its line end apart:
// `big.iso.001 1 0 3000000 big.iso`, a name with blanks in double quotes.
std::string piece_record_line(const PieceRecord& record);
// The record a line holds (CR and LF at its end not read); nothing for a line that holds none.
std::optional<PieceRecord> read_piece_record(std::string_view line);
// Every record of a list's text, in order, up to a 0x1A byte; lines that hold none are passed
// over.
std::vector<PieceRecord> piece_records(std::string_view list);

}  // namespace velm
