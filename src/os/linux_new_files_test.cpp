// New files that appear whole under their name or not at all, and reads
// that come from the disk rather than from memory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "os/linux_platform.h"
#include "support/scratch_directory.h"

namespace velm {
namespace {

std::string read_whole(Files& files, const std::string& path, bool from_disk) {
  std::string read;
  const PieceReader take = [&](std::string_view piece) {
    read += piece;
    return true;
  };
  const Status status =
      from_disk ? files.read_from_disk(path, take) : files.read_pieces(path, take);
  return status ? read : "<error " + std::to_string(status.error()) + ">";
}

TEST(LinuxNewFiles, NamedOnceWrittenNeverOverAFileAndGoneWithoutAName) {
  const ScratchDirectory scratch;
  LinuxPlatform platform;
  const std::string target = scratch / "restored.txt";
  {
    Result<FileHandle> file = platform.open_new_file(scratch.path());
    ASSERT_TRUE(file) << file.error();
    ASSERT_TRUE(platform.write_at(*file, 0, "whole"));
    EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{}) << "seen before its name";
    ASSERT_TRUE(platform.name_new_file(*file, target, 1'000'000'000));
  }
  EXPECT_EQ(file_text(target), "whole");
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, 1'000'000'000);

  {
    Result<FileHandle> other = platform.open_new_file(scratch.path());
    ASSERT_TRUE(other);
    ASSERT_TRUE(platform.write_at(*other, 0, "other"));
    EXPECT_EQ(platform.name_new_file(*other, target, 0).error(), EEXIST);
  }
  {
    Result<FileHandle> dropped = platform.open_new_file(scratch.path());
    ASSERT_TRUE(dropped);
    ASSERT_TRUE(platform.write_at(*dropped, 0, "never named"));
  }
  EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"restored.txt"});
  EXPECT_EQ(file_text(target), "whole");
  EXPECT_EQ(platform.open_new_file(scratch / "missing").error(), ENOENT);
}

TEST(LinuxNewFiles, ReadFromDiskGivesWhatWasWritten) {
  const ScratchDirectory scratch;
  LinuxPlatform platform;
  const std::string path = scratch.write("copied.bin", patterned_bytes(200'000, 3));
  EXPECT_EQ(read_whole(platform, path, true), read_whole(platform, path, false));
  EXPECT_EQ(read_whole(platform, scratch / "missing", true), "<error 2>");
  Result<FileHandle> open = platform.open_locked(path, OpenMode::existing);
  ASSERT_TRUE(open);
  EXPECT_TRUE(platform.drop_cached(*open, 0, 200'000));
}

}  // namespace
}  // namespace velm
