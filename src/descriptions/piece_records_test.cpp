#include "descriptions/piece_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "descriptions/list_line.h"

namespace velm {
namespace {

TEST(PieceRecords, LinesReadBackAsTheRecordsTheyWereMadeOf) {
  const std::vector<PieceRecord> records = {
      {.piece = "big.iso.001",
       .number = 1,
       .offset = 0,
       .file_bytes = 3'000'000,
       .file = "big.iso"},
      {.piece = "my big file.bin.0012",
       .number = 12,
       .offset = 16'500'000,
       .file_bytes = 17'000'000,
       .file = "my big file.bin"},
  };
  std::string list;
  for (const PieceRecord& record : records) {
    const std::string line = piece_record_line(record);
    EXPECT_EQ(read_piece_record(line), record) << line;
    // The list's name index finds a record by its piece, as a description list's line.
    EXPECT_EQ(line_name(line), record.piece);
    list += line + "\r\n";
  }
  EXPECT_EQ(piece_record_line(records[0]), "big.iso.001 1 0 3000000 big.iso");
  EXPECT_EQ(piece_records(list + "not a record\r\n\x1a" + piece_record_line(records[0])), records);
}

TEST(PieceRecords, LinesThatHoldNoRecord) {
  for (const char* line : {"", "big.iso.001", "big.iso.001 1 0 3000000", "a 0 0 1 b", "a 1 x 1 b",
                           "a 1 0 1 b extra", "\"a 1 0 1 b", "a -1 0 1 b"}) {
    EXPECT_EQ(read_piece_record(line), std::nullopt) << line;
  }
}

}  // namespace
}  // namespace velm
