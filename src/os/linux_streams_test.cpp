// Reading what a path names as a stream, and what standard input is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "os/linux_platform.h"
#include "support/scratch_directory.h"

namespace velm {
namespace {

// All of what read_stream gives; the errno when it fails.
struct Streamed {
  int error = 0;
  std::string bytes;
};

Streamed stream_of(LinuxPlatform& platform, const std::string& path) {
  Streamed streamed;
  const Status read = platform.read_stream(path, [&](std::string_view piece) {
    streamed.bytes += piece;
    return true;
  });
  streamed.error = read.ok() ? 0 : read.error();
  return streamed;
}

TEST(LinuxStreams, ReadStreamTakesAnythingButADirectory) {
  ScratchDirectory scratch;
  LinuxPlatform platform;
  const std::string file = scratch.write("list.txt", "a.txt\nb.txt\n");
  EXPECT_EQ(stream_of(platform, file).bytes, "a.txt\nb.txt\n");
  EXPECT_EQ(stream_of(platform, "/dev/null").bytes, "");  // a character device
  EXPECT_EQ(stream_of(platform, scratch.path()).error, EISDIR);
  EXPECT_EQ(stream_of(platform, scratch / "missing").error, ENOENT);

  // A pipe, as the shell's <(...) names it.
  int ends[2] = {-1, -1};
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "from a pipe\n", 12), 12);
  close(ends[1]);
  EXPECT_EQ(stream_of(platform, "/proc/self/fd/" + std::to_string(ends[0])).bytes, "from a pipe\n");
  close(ends[0]);
}

// A FIFO is opened once a writer comes, and read to its end.
TEST(LinuxStreams, ReadStreamWaitsForTheWriterOfAFifo) {
  ScratchDirectory scratch;
  const std::string fifo = scratch / "names.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (const char* name : {"one\n", "two\n", "three\n"}) {
      ASSERT_GT(write(fd, name, std::char_traits<char>::length(name)), 0);
    }
    close(fd);
  });
  LinuxPlatform platform;
  const Streamed streamed = stream_of(platform, fifo);
  writer.join();
  EXPECT_EQ(streamed.error, 0);
  EXPECT_EQ(streamed.bytes, "one\ntwo\nthree\n");
}

// The file that descriptor 0 is open on, as stat shows it by any name.
TEST(LinuxStreams, StandardInputStatus) {
  ScratchDirectory scratch;
  const std::string file = scratch.write("input.txt", "keys");
  const int saved = dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  const int input = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(input, 0);
  ASSERT_EQ(dup2(input, STDIN_FILENO), STDIN_FILENO);
  close(input);
  LinuxPlatform platform;
  const FileStatus status = platform.standard_input_status();
  const FileStatus by_name = platform.stat_path(file);
  const FileStatus by_proc = platform.stat_path("/proc/self/fd/0");
  const FileStatus other = platform.stat_path(scratch.write("other.txt", "x"));
  ASSERT_EQ(dup2(saved, STDIN_FILENO), STDIN_FILENO);
  close(saved);
  EXPECT_EQ(status.kind, FileKind::regular);
  EXPECT_TRUE(same_file(status, by_name));
  EXPECT_TRUE(same_file(status, by_proc));
  EXPECT_FALSE(same_file(status, other));
}

}  // namespace
}  // namespace velm
