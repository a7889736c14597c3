// The Linux platform's primitives that take a path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "os/linux_platform.h"
#include "support/child_process_test_helpers.h"
#include "support/scratch_directory.h"

namespace velm {
namespace {

using Names = std::vector<std::string>;

// The callback's result steers the read: true asks for the next piece, false ends it, and ending
// early still counts as success. 300,000 bytes are meant to exceed one piece, so the first read
// must call back more than once and the second must leave something unread.
TEST(LinuxFiles, ReadPiecesUntilTheReaderStops) {
  ScratchDirectory scratch;
  const std::string large = patterned_bytes(300'000, 5);
  const std::string path = scratch.write("large", large);
  LinuxPlatform platform;
  std::string all;
  std::size_t pieces = 0;
  EXPECT_TRUE(platform
                  .read_pieces(path,
                               [&](std::string_view piece) {
                                 all += piece;
                                 ++pieces;
                                 return true;
                               })
                  .ok());
  EXPECT_EQ(all, large);
  EXPECT_GT(pieces, 1u);
  std::string first;
  EXPECT_TRUE(platform
                  .read_pieces(path,
                               [&](std::string_view piece) {
                                 // With false after the first piece, what was gathered must be a
                                 // true prefix: shorter than the file and equal to its first
                                 // bytes.
                                 first += piece;
                                 return false;
                               })
                  .ok());
  EXPECT_LT(first.size(), large.size());
  EXPECT_EQ(first, large.substr(0, first.size()));
}

// The byte count is an upper limit, not a demand: a file shorter than it comes back whole and
// without an error.
TEST(LinuxFiles, ReadFileEnd) {
  struct Case {
    const char* name = "";
    std::string contents;
    std::size_t bytes = 0;
    std::string end;
  };
  // In the first case the contents are 11 bytes long, so the last 4 begin at offset 7, just after
  // the line break.
  const std::vector<Case> cases = {
      {.name = "longer file", .contents = "first\r\nlast", .bytes = 4, .end = "last"},
      {.name = "as long", .contents = "abcd", .bytes = 4, .end = "abcd"},
      {.name = "shorter file", .contents = "ab", .bytes = 4, .end = "ab"},
      {.name = "empty file", .contents = "", .bytes = 4, .end = ""},
      {.name = "nothing asked for", .contents = "abcd", .bytes = 0, .end = ""},
  };
  LinuxPlatform platform;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory scratch;
    const Result<std::string> end =
        platform.read_file_end(scratch.write("list", c.contents), c.bytes);
    ASSERT_TRUE(end.ok()) << end.error();
    EXPECT_EQ(*end, c.end);
  }
}

// What an append did is what taking it back needs.
TEST(LinuxFiles, AppendReportsWhatItDid) {
  ScratchDirectory scratch;
  const std::string path = scratch / "DESCRIPT.ION";
  LinuxPlatform platform;
  // This text is 13 bytes with its line end, which is the length the second append must report as
  // previous_length.
  const Result<Appended> first = platform.append_file(path, "A.TXT first\r\n");
  ASSERT_TRUE(first.ok());
  EXPECT_TRUE(first->created);
  EXPECT_EQ(first->previous_length, 0u);
  const Result<Appended> second = platform.append_file(path, "B.TXT second\r\n");
  ASSERT_TRUE(second.ok());
  EXPECT_FALSE(second->created);
  EXPECT_EQ(second->previous_length, 13u);
  // Cutting the file to previous_length takes back the second append alone. The first one had
  // created the file, so taking it back means removing the file, not cutting it to nothing.
  EXPECT_TRUE(platform.truncate_path(path, second->previous_length).ok());
  EXPECT_EQ(file_text(path), "A.TXT first\r\n");
  EXPECT_TRUE(platform.remove_file(path).ok());
  EXPECT_EQ(file_text(path), "<absent>");
}

// Neither call follows a symbolic link in the last part of the path. Truncating through one fails
// with ELOOP, while removing takes away the link itself.
TEST(LinuxFiles, TruncateAndRemoveFailures) {
  ScratchDirectory scratch;
  scratch.write("file", "contents");
  ASSERT_EQ(mkdir((scratch / "dir").c_str(), 0700), 0);
  // The target is relative, so it resolves inside the scratch directory to the file written above;
  // that file's contents later show whether a call went through the link.
  ASSERT_EQ(symlink("file", (scratch / "link").c_str()), 0);
  LinuxPlatform platform;
  EXPECT_EQ(platform.truncate_path(scratch / "missing", 0).error(), ENOENT);
  EXPECT_EQ(platform.truncate_path(scratch / "dir", 0).error(), EISDIR);
  EXPECT_EQ(platform.truncate_path(scratch / "link", 0).error(), ELOOP);
  EXPECT_EQ(platform.remove_file(scratch / "missing").error(), ENOENT);
  EXPECT_EQ(platform.remove_file(scratch / "dir").error(), EISDIR);
  EXPECT_TRUE(platform.remove_file(scratch / "link").ok());  // the link, not its file
  EXPECT_EQ(file_text(scratch / "file"), "contents");
  // The link is gone, the directory survived its refused removal, and truncating the missing name
  // did not create it.
  EXPECT_EQ(names_in(scratch.path()), (Names{"dir", "file"}));
}

// A FIFO (or a device) where a file is expected is refused at once, never
// waited for, whether or not another process holds its other end.
TEST(LinuxFiles, ReadLinkGivesTheLinksOwnText) {
  ScratchDirectory scratch;
  scratch.write("file", "x");
  const std::string long_target = std::string(300, 'l') + "/" + std::string(200, 'm');
  ASSERT_EQ(symlink("nowhere.img", (scratch / "dangling").c_str()), 0);
  ASSERT_EQ(symlink("dangling", (scratch / "chain").c_str()), 0);
  ASSERT_EQ(symlink(long_target.c_str(), (scratch / "long").c_str()), 0);
  struct Case {
    const char* name;
    std::string target;  // "" for a failure
    int error = 0;
  };
  const std::vector<Case> cases = {
      {.name = "dangling", .target = "nowhere.img"},
      {.name = "chain", .target = "dangling"},  // one link, not followed
      {.name = "long", .target = long_target},
      {.name = "file", .target = "", .error = EINVAL},
      {.name = "absent", .target = "", .error = ENOENT},
  };
  LinuxPlatform platform;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<std::string> read = platform.read_link(scratch / c.name);
    EXPECT_EQ(read.error(), c.error);
    EXPECT_EQ(read.ok() ? *read : std::string(), c.target);
  }
}

// A FIFO (or a device) where a file is expected is refused at once, never
// waited for, whether or not another process holds its other end.
TEST(LinuxFiles, FileThatIsNotRegularIsRefusedWithoutWaiting) {
  using Call = std::function<int(LinuxPlatform&, const std::string&)>;
  struct Case {
    const char* name = "";
    Call call;
  };
  // It never asks to stop, so a read_pieces that accepted /dev/zero, which has no end, would not
  // return. One case captures it by reference, so it has to outlive the list.
  const PieceReader keep = [](std::string_view) { return true; };
  const std::vector<Case> cases = {
      {"read_pieces",
       [&](LinuxPlatform& p, const std::string& f) { return p.read_pieces(f, keep).error(); }},
      {"read_file_end",
       [](LinuxPlatform& p, const std::string& f) { return p.read_file_end(f, 10).error(); }},
      {"append_file",
       [](LinuxPlatform& p, const std::string& f) { return p.append_file(f, "x").error(); }},
      {"truncate_path",
       [](LinuxPlatform& p, const std::string& f) { return p.truncate_path(f, 0).error(); }},
      {"copy_file source",
       [](LinuxPlatform& p, const std::string& f) {
         return p.copy_file(f, f + ".copy", std::nullopt, unwatched_copy()).error();
       }},
      {"open_locked",
       [](LinuxPlatform& p, const std::string& f) {
         return p.open_locked(f, OpenMode::existing).error();
       }},
  };
  ScratchDirectory scratch;
  const std::string fifo = scratch / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Without another holder, opening the FIFO for reading would wait for a writer. With one, the
  // open succeeds at once and a read would wait for bytes that nobody writes. Both ways of getting
  // stuck need their own round.
  for (const bool other_end_open : {false, true}) {
    // O_RDWR: opening one end of a FIFO alone would wait.
    const int other_end = other_end_open ? open(fifo.c_str(), O_RDWR | O_CLOEXEC) : -1;
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " on " + path +
                     (other_end_open ? ", other end open" : ""));
        // The error travels back as the child's exit code; EINVAL is 22 on Linux and so fits the 8
        // bits of an exit status. The platform is built inside the child too, so the test process
        // keeps none of its state.
        EXPECT_EQ(exit_code_of_child([&] {
                    LinuxPlatform platform;
                    return c.call(platform, path);
                  }),
                  EINVAL);
      }
    }
    if (other_end >= 0) {
      close(other_end);
    }
  }
  // The refused copy must leave no "fifo.copy" behind, so the source has to be turned down before
  // a destination stays in place.
  EXPECT_EQ(names_in(scratch.path()), Names{"fifo"});
}

}  // namespace
}  // namespace velm
