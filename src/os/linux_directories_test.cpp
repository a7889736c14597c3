// The Linux platform's directories held open: listings, entries examined
// and read relative to them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "os/linux_platform.h"
#include "support/child_process_test_helpers.h"
#include "support/scratch_directory.h"

namespace velm {
namespace {

constexpr uid_t nobody = 65534;

// Everything the listing of dir gives, by name.
std::map<std::string, EntryKind> listing(LinuxPlatform& platform, const DirectoryHandle& dir,
                                         int* calls = nullptr) {
  // A map keeps one entry for a name, so repeats would vanish in it. The result of emplace reveals
  // them, and calls counts every callback, repeats included.
  std::map<std::string, EntryKind> entries;
  const Status listed = platform.list_entries(dir, [&](std::string_view name, EntryKind kind) {
    EXPECT_TRUE(entries.emplace(std::string(name), kind).second) << "listed twice: " << name;
    if (calls != nullptr) {
      ++*calls;
    }
  });
  // A failed listing is reported here, and the entries gathered so far are still returned for the
  // caller to compare.
  EXPECT_TRUE(listed.ok()) << listed.error();
  return entries;
}

// A scratch directory that a user other than root may look into: a file,
// a folder, links to both, a link that leads nowhere and a FIFO.
class LinuxDirectories : public testing::Test {
 protected:
  void SetUp() override {
    // Some tests enter this directory as another user, who needs the read and search permission
    // for others.
    ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
    scratch.write("file", "contents");
    ASSERT_EQ(mkdir((scratch / "dir").c_str(), 0755), 0);
    scratch.write("dir/inner", "inner contents");
    // The links are relative and resolve within the scratch directory; "missing" is never created.
    ASSERT_EQ(symlink("file", (scratch / "to_file").c_str()), 0);
    ASSERT_EQ(symlink("dir", (scratch / "to_dir").c_str()), 0);
    ASSERT_EQ(symlink("missing", (scratch / "dangling").c_str()), 0);
    ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0644), 0);
    // A time a file gets only from here.
    const timeval times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(utimes((scratch / "file").c_str(), times), 0);
  }

  ScratchDirectory scratch;
  LinuxPlatform platform;
};

TEST_F(LinuxDirectories, ListsEveryEntryWithItsKindOpeningNone) {
  Result<DirectoryHandle> dir = platform.open_directory(scratch.path());
  ASSERT_TRUE(dir.ok()) << dir.error();
  // The kinds are those of the entries themselves: a link is listed as a link, whatever it leads
  // to. "." and ".." are not expected, so the listing has to leave them out.
  const std::map<std::string, EntryKind> expected = {
      {"file", EntryKind::regular},           {"dir", EntryKind::directory},
      {"to_file", EntryKind::symbolic_link},  {"to_dir", EntryKind::symbolic_link},
      {"dangling", EntryKind::symbolic_link}, {"fifo", EntryKind::other},
  };
  EXPECT_EQ(listing(platform, *dir), expected);
  // A second listing starts again at the beginning.
  EXPECT_EQ(listing(platform, *dir), expected);
}

TEST_F(LinuxDirectories, ListsALargeDirectoryOverSeveralReads) {
  constexpr int count = 3000;  // more than one buffer of the listing holds
  ASSERT_EQ(mkdir((scratch / "large").c_str(), 0755), 0);
  for (int i = 0; i < count; ++i) {
    // Each name has 26 to 29 characters, which makes about 86'000 bytes of names alone.
    scratch.write("large/entry_with_a_longer_name_" + std::to_string(i), "");
  }
  Result<DirectoryHandle> dir = platform.open_directory(scratch / "large");
  ASSERT_TRUE(dir.ok()) << dir.error();
  int calls = 0;
  const std::map<std::string, EntryKind> entries = listing(platform, *dir, &calls);
  // calls counts callbacks and the map counts different names. Both must be 3000, so no entry is
  // lost or given twice where one read ends and the next begins.
  EXPECT_EQ(calls, count);
  EXPECT_EQ(entries.size(), static_cast<std::size_t>(count));
  EXPECT_EQ(entries.count("entry_with_a_longer_name_2999"), 1u);
}

TEST_F(LinuxDirectories, EntryStatusFollowsALinkAndSaysSo) {
  struct stat file_info {};
  ASSERT_EQ(stat((scratch / "file").c_str(), &file_info), 0);
  struct Case {
    const char* name = "";
    FileKind kind = FileKind::absent;
    bool link = false;
  };
  // kind describes what the name leads to, and link tells whether a link was followed. A link that
  // leads nowhere is therefore no error: it is absent, with link true.
  const std::vector<Case> cases = {
      {.name = "file", .kind = FileKind::regular, .link = false},
      {.name = "to_file", .kind = FileKind::regular, .link = true},
      {.name = "dir", .kind = FileKind::directory, .link = false},
      {.name = "to_dir", .kind = FileKind::directory, .link = true},
      {.name = "dangling", .kind = FileKind::absent, .link = true},
      {.name = "fifo", .kind = FileKind::other, .link = false},
  };
  Result<DirectoryHandle> dir = platform.open_directory(scratch.path());
  ASSERT_TRUE(dir.ok()) << dir.error();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<EntryStatus> entry = platform.stat_entry(*dir, c.name);
    ASSERT_TRUE(entry.ok()) << entry.error();
    EXPECT_EQ(entry->status.kind, c.kind);
    EXPECT_EQ(entry->link, c.link);
  }
  const Result<EntryStatus> through_link = platform.stat_entry(*dir, "to_file");
  ASSERT_TRUE(through_link.ok());
  // 8 is the length of "contents". The link's own size would be 4, the length of the path "file"
  // it holds, so this tells the two apart.
  EXPECT_EQ(through_link->status.size, 8u);
  EXPECT_EQ(through_link->status.modified, 1'000'000'000);
  EXPECT_EQ(through_link->status.inode, static_cast<std::uint64_t>(file_info.st_ino));
  EXPECT_EQ(through_link->status.device, static_cast<std::uint64_t>(file_info.st_dev));
}

// No name reaches outside the directory it is looked up in.
TEST_F(LinuxDirectories, NamesThatAreNoEntryAreRefused) {
  Result<DirectoryHandle> dir = platform.open_directory(scratch / "dir");
  ASSERT_TRUE(dir.ok()) << dir.error();
  const PieceReader keep = [](std::string_view) { return true; };
  // "../file" names a file that exists, so a lookup that let it through would succeed. The length
  // 7 keeps the zero byte inside the string; cut off there, the name would be "inner", an entry
  // that exists too.
  const std::vector<std::string> names = {
      "", ".", "..", "../file", "inner/", std::string("inner\0x", 7), std::string(256, 'n')};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // Linux allows 255 bytes in a name, so the one of 256 is just too long and gets an error of
    // its own.
    const int error = name.size() > 255 ? ENAMETOOLONG : EINVAL;
    EXPECT_EQ(platform.stat_entry(*dir, name).error(), error);
    EXPECT_EQ(platform.open_subdirectory(*dir, name).error(), error);
    EXPECT_EQ(platform.read_entry_pieces(*dir, name, keep).error(), error);
  }
  // A well-formed name without an entry gives ENOENT, which sets it apart from the names refused
  // above for their form.
  EXPECT_EQ(platform.stat_entry(*dir, "missing").error(), ENOENT);
}

TEST_F(LinuxDirectories, OpensDirectoriesFollowingLinksOnlyFromAPath) {
  Result<DirectoryHandle> top = platform.open_directory(scratch.path());
  ASSERT_TRUE(top.ok()) << top.error();
  struct Case {
    const char* name = "";
    int by_path = 0;  // errno of open_directory of the path, 0: opens
    int inside = 0;   // errno of open_subdirectory of the name
  };
  // "to_dir" is where the two calls differ: a path may lead through a link, but a name inside an
  // open directory may not. Going down by open_subdirectory therefore cannot leave the tree
  // through a link.
  const std::vector<Case> cases = {
      {.name = "dir", .by_path = 0, .inside = 0},
      {.name = "to_dir", .by_path = 0, .inside = ENOTDIR},
      {.name = "file", .by_path = ENOTDIR, .inside = ENOTDIR},
      {.name = "to_file", .by_path = ENOTDIR, .inside = ENOTDIR},
      {.name = "fifo", .by_path = ENOTDIR, .inside = ENOTDIR},
      {.name = "missing", .by_path = ENOENT, .inside = ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<DirectoryHandle> by_path = platform.open_directory(scratch / c.name);
    EXPECT_EQ(by_path.error(), c.by_path);
    Result<DirectoryHandle> inside = platform.open_subdirectory(*top, c.name);
    EXPECT_EQ(inside.error(), c.inside);
    // Only "dir" gets this far. Its listing and its inode number show that the handle stands for
    // that very directory.
    if (inside.ok()) {
      EXPECT_EQ(listing(platform, *inside),
                (std::map<std::string, EntryKind>{{"inner", EntryKind::regular}}));
      struct stat info {};
      ASSERT_EQ(stat((scratch / c.name).c_str(), &info), 0);
      const FileStatus status = platform.stat_directory(*inside);
      EXPECT_EQ(status.kind, FileKind::directory);
      EXPECT_EQ(status.inode, static_cast<std::uint64_t>(info.st_ino));
      EXPECT_EQ(status.modified, static_cast<std::int64_t>(info.st_mtim.tv_sec));
    }
  }
}

TEST_F(LinuxDirectories, ReadsAFileOfTheDirectoryAndRefusesOtherKindsWithoutWaiting) {
  Result<DirectoryHandle> dir = platform.open_directory(scratch.path());
  ASSERT_TRUE(dir.ok()) << dir.error();
  // Unlike open_subdirectory, reading an entry follows a link, so both names give the same
  // contents.
  for (const char* name : {"file", "to_file"}) {
    std::string read;
    EXPECT_TRUE(platform
                    .read_entry_pieces(*dir, name,
                                       [&](std::string_view piece) {
                                         read += piece;
                                         return true;
                                       })
                    .ok());
    EXPECT_EQ(read, "contents") << name;
  }
  const PieceReader keep = [](std::string_view) { return true; };
  // The two errors differ because the link is followed: the directory is found and refused, while
  // the dangling link leads to nothing.
  EXPECT_EQ(platform.read_entry_pieces(*dir, "dir", keep).error(), EISDIR);
  EXPECT_EQ(platform.read_entry_pieces(*dir, "dangling", keep).error(), ENOENT);
  // A FIFO without a writer would keep a plain open waiting.
  EXPECT_EQ(exit_code_of_child([&] {
              LinuxPlatform child;
              Result<DirectoryHandle> in_child = child.open_directory(scratch.path());
              // The child returns 255 when the directory itself does not open, so this is not
              // mistaken for the refusal of the FIFO.
              return in_child ? child.read_entry_pieces(*in_child, "fifo", keep).error() : 255;
            }),
            EINVAL);
}

// As a user that the permissions hold back (root is not held back, so the
// checks run as nobody in a child).
TEST_F(LinuxDirectories, DirectoriesThatMayNotBeReadOrSearched) {
  ASSERT_EQ(mkdir((scratch / "closed").c_str(), 0700), 0);
  scratch.write("closed/x", "x");
  // The mode is taken away only after the file inside is written; when the tests do not run as
  // root, the write would fail otherwise.
  ASSERT_EQ(chmod((scratch / "closed").c_str(), 0), 0);
  ASSERT_EQ(mkdir((scratch / "listable").c_str(), 0755), 0);
  scratch.write("listable/x", "x");
  ASSERT_EQ(mkdir((scratch / "listable/sub").c_str(), 0755), 0);
  // Read permission alone lets the names be listed. Reaching an entry by its name takes search
  // permission, which is missing here even for the owner.
  ASSERT_EQ(chmod((scratch / "listable").c_str(), 0644), 0);  // no search permission
  const auto as_nobody = [](const std::function<int()>& body) {
    return exit_code_of_child([&] {
      // Giving up root cannot be undone, so it happens in the child. A user other than root stays
      // as they are, because the modes chosen above hold back the owner as well.
      if (geteuid() == 0 && setuid(nobody) != 0) {
        return 255;
      }
      return body();
    });
  };
  EXPECT_EQ(as_nobody([&] {
              LinuxPlatform child;
              return child.open_directory(scratch / "closed").error();
            }),
            EACCES);
  EXPECT_EQ(as_nobody([&] {
              LinuxPlatform child;
              Result<DirectoryHandle> top = child.open_directory(scratch.path());
              return top ? child.open_subdirectory(*top, "closed").error() : 255;
            }),
            EACCES);
  // Its names can be listed, but nothing in it examined or opened.
  EXPECT_EQ(as_nobody([&] {
              LinuxPlatform child;
              // Opening the directory needs only read permission, so it must succeed here; the
              // refusals come later, at the entries.
              Result<DirectoryHandle> dir = child.open_directory(scratch / "listable");
              if (!dir) {
                return 254;
              }
              int names = 0;
              // The two names are "x" and "sub". A failed listing and a wrong count give the same
              // code, 253.
              if (!child.list_entries(*dir, [&](std::string_view, EntryKind) { ++names; }) ||
                  names != 2) {
                return 253;
              }
              const PieceReader keep = [](std::string_view) { return true; };
              const int stat_error = child.stat_entry(*dir, "x").error();
              const int open_error = child.open_subdirectory(*dir, "sub").error();
              const int read_error = child.read_entry_pieces(*dir, "x", keep).error();
              // The shared error is returned only when all three calls agree. Otherwise 252 tells
              // that they differed, as 253, 254 and 255 tell of a failed listing, open or change
              // of user.
              return stat_error == open_error && open_error == read_error ? stat_error : 252;
            }),
            EACCES);
  // So that they can be removed.
  ASSERT_EQ(chmod((scratch / "listable").c_str(), 0755), 0);
  ASSERT_EQ(chmod((scratch / "closed").c_str(), 0755), 0);
}

TEST_F(LinuxDirectories, AHandleClosesItsDirectory) {
  // Declared outside the block, so that the number is still known when the handle is gone.
  int fd = -1;
  {
    Result<DirectoryHandle> dir = platform.open_directory(scratch.path());
    ASSERT_TRUE(dir.ok()) << dir.error();
    fd = dir->id();
    EXPECT_NE(fcntl(fd, F_GETFD), -1);
    // With this flag, a program started by exec does not inherit the open directory.
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    // The move hands over the descriptor and leaves the old handle empty, so that at the end of
    // the block only one of the two closes it.
    DirectoryHandle moved = std::move(*dir);
    EXPECT_FALSE(dir->is_open());
    EXPECT_EQ(moved.id(), fd);
  }
  // F_GETFD fails on a number that is not open. Nothing may be opened between the end of the block
  // and this line, since the kernel gives out the lowest free number again.
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  // A handle made without a directory is refused with an error, as a closed descriptor would be.
  EXPECT_EQ(platform.list_entries(DirectoryHandle(), [](std::string_view, EntryKind) {}).error(),
            EBADF);
}

}  // namespace
}  // namespace velm
