#include "command/file_list.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace velm {
namespace {

using namespace std::string_literals;

// What a list gives, read in pieces of three bytes so that names, CR LF
// pairs and NUL bytes are cut across reads.
TEST(FileList, Names) {
  struct Case {
    const char* name;
    std::string bytes;
    bool null_separated = false;
    std::vector<std::string> names;
    bool holds_nul = false;
  };
  const std::vector<Case> cases = {
      {.name = "lines", .bytes = "a.txt\nsub/b.txt\n", .names = {"a.txt", "sub/b.txt"}},
      {.name = "empty lines skipped", .bytes = "\n\na.txt\n\n\nb\n", .names = {"a.txt", "b"}},
      {.name = "no final line end", .bytes = "a.txt\nb.txt", .names = {"a.txt", "b.txt"}},
      {.name = "CR LF line ends",
       .bytes = "a.txt\r\nsub/b.txt\r\n",
       .names = {"a.txt", "sub/b.txt"}},
      {.name = "an empty CR LF line is skipped", .bytes = "\r\na.txt\r\n", .names = {"a.txt"}},
      {.name = "only the CR before the line feed goes",
       .bytes = "a\rb.txt\r\r\n",
       .names = {"a\rb.txt\r"}},
      {.name = "NUL-separated names keep CR and LF",
       .bytes = "a.txt\r\0line\nfeed\0"s,
       .null_separated = true,
       .names = {"a.txt\r", "line\nfeed"}},
      {.name = "NUL-separated, no final NUL",
       .bytes = "a\0\0b"s,
       .null_separated = true,
       .names = {"a", "b"}},
      {.name = "a byte-order mark is no part of the first name",
       .bytes = "\xEF\xBB\xBF"
                "a.txt\r\nb.txt\r\n",
       .names = {"a.txt", "b.txt"}},
      {.name = "a byte-order mark before an empty line, then the first name",
       .bytes = "\xEF\xBB\xBF\r\na.txt\n",
       .names = {"a.txt"}},
      {.name = "a byte-order mark before the only name, without a line end",
       .bytes = "\xEF\xBB\xBF"
                "a.txt",
       .names = {"a.txt"}},
      {.name = "the mark's bytes elsewhere are a name's",
       .bytes = "a.txt\n\xEF\xBB\xBF"
                "b.txt\n",
       .names = {"a.txt",
                 "\xEF\xBB\xBF"
                 "b.txt"}},
      {.name = "NUL-separated names are taken as they are",
       .bytes = "\xEF\xBB\xBF"
                "a\0"s,
       .null_separated = true,
       .names = {"\xEF\xBB\xBF"
                 "a"}},
      {.name = "a NUL byte in a list of lines",
       .bytes = "a.txt\nb.txt\0c.txt\n"s,
       .names = {},
       .holds_nul = true},
      {.name = "a NUL byte in the last piece",
       .bytes = "a.txt\nb\0"s,
       .names = {},
       .holds_nul = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.piece_bytes = 3;
    fake.add_file("list.txt", c.bytes);
    const Result<FileList> list = read_file_list(fake, fake, "list.txt", c.null_separated);
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(list->names, c.names);
    EXPECT_EQ(list->holds_nul, c.holds_nul);
  }
}

// A list is read as a stream from whatever it names, but a directory; one
// that is standard input, in any spelling, is read from descriptor 0.
TEST(FileList, Sources) {
  struct Case {
    const char* name;
    std::string path;
    std::string standard_input_file = "";  // "" = a pipe
    bool standard_input = false;
    int error = 0;
    std::vector<std::string> names = {};
  };
  const std::vector<Case> cases = {
      {.name = "a regular file", .path = "list.txt", .names = {"from.file"}},
      {.name = "a FIFO", .path = "/tmp/names.fifo", .names = {"from.fifo"}},
      {.name = "a pipe of the shell", .path = "/dev/fd/63", .names = {"from.pipe"}},
      {.name = "a character device", .path = "/dev/ttyS0", .names = {"from.device"}},
      {.name = "-", .path = "-", .standard_input = true, .names = {"from.stdin"}},
      {.name = "/dev/stdin", .path = "/dev/stdin", .standard_input = true, .names = {"from.stdin"}},
      {.name = "/proc/self/fd/0",
       .path = "/proc/self/fd/0",
       .standard_input = true,
       .names = {"from.stdin"}},
      {.name = "the file standard input is",
       .path = "list.txt",
       .standard_input_file = "/home/user/list.txt",
       .standard_input = true,
       .names = {"from.stdin"}},
      {.name = "another file than standard input's",
       .path = "list.txt",
       .standard_input_file = "/home/user/other.txt",
       .names = {"from.file"}},
      {.name = "a directory", .path = "dir", .error = EISDIR},
      {.name = "missing", .path = "none.txt", .error = ENOENT},
      {.name = "unreadable", .path = "secret.txt", .error = EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.add_file("list.txt", "from.file\n");
    fake.add_file("other.txt", "");
    fake.add_file("secret.txt", "x\n");
    fake.unreadable.insert("/home/user/secret.txt");
    fake.add_directory("dir");
    fake.streams["/tmp/names.fifo"] = "from.fifo\n";
    fake.streams["/dev/fd/63"] = "from.pipe\n";
    fake.streams["/dev/ttyS0"] = "from.device\n";
    fake.standard_input = "from.stdin\n";
    fake.standard_input_file = c.standard_input_file;
    EXPECT_EQ(is_standard_input(fake, fake, c.path), c.standard_input);
    const Result<FileList> list = read_file_list(fake, fake, c.path, false);
    EXPECT_EQ(list.ok() ? 0 : list.error(), c.error);
    if (list) {
      EXPECT_EQ(list->names, c.names);
    }
  }
}

}  // namespace
}  // namespace velm
