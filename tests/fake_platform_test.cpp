#include "support/fake_platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

namespace velm {
namespace {

// What a FAT floppy reports free after the files are stored on it.
TEST(FakeFloppy, FreeClustersFromWhatIsStored) {
  struct Case {
    const char* name;
    std::uint64_t cluster_bytes;
    // A name such as SUB/F also brings its parent directory into being, which costs a cluster:
    // SUB, F and EMPTY take 3 of 100.
    std::vector<std::pair<std::string, std::size_t>> files;  // name below the root, bytes
    std::vector<std::string> directories;
    // Out of 100 clusters. Each file rounds up on its own: 1024 and 1 bytes on 512-byte clusters
    // take 2 + 1, leaving 97.
    std::uint64_t free;
  };
  const std::vector<Case> cases = {
      {"empty disk", 512, {}, {}, 100},
      {"empty file takes nothing", 512, {{"E", 0}}, {}, 100},
      {"513 bytes on 512", 512, {{"F", 513}}, {}, 98},
      {"513 bytes on 1024", 1024, {{"F", 513}}, {}, 99},
      {"whole clusters", 512, {{"F", 1024}, {"G", 1}}, {}, 97},
      {"a directory takes a cluster", 512, {{"SUB/F", 10}}, {"EMPTY"}, 97},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.add_floppy('A', "/mnt/a", c.cluster_bytes, 100);
    for (const auto& [name, bytes] : c.files) {
      platform.add_file("/mnt/a/" + name, std::string(bytes, 'x'));
    }
    for (const std::string& dir : c.directories) {
      platform.add_directory("/mnt/a/" + dir);
    }
    EXPECT_EQ(platform.free_clusters("/mnt/a"), c.free);
    const Result<Allocation> root = platform.query_allocation("/mnt/a");
    ASSERT_TRUE(root.ok());
    EXPECT_EQ(root->bytes_per_cluster, c.cluster_bytes);
    EXPECT_EQ(root->available_clusters, c.free);
  }
}

// 2048 bytes fill 2 clusters of 1024 and SUB takes 1, so 7 of 10 remain.
TEST(FakeFloppy, ADirectoryOnTheDiskReportsTheDisk) {
  FakePlatform platform;
  platform.add_floppy('A', "/mnt/a", 1024, 10);
  platform.add_file("/mnt/a/SUB/F", std::string(2048, 'x'));
  const Result<Allocation> sub = platform.query_allocation("/mnt/a/SUB");
  ASSERT_TRUE(sub.ok());
  EXPECT_EQ(sub->bytes_per_cluster, 1024u);
  EXPECT_EQ(sub->available_clusters, 7u);
}

// The disk holds 4 * 512 = 2048 bytes: 2049 bytes need a fifth cluster, 2048 fill it exactly. If
// the failed copy left a partial file, the second one would not fit.
TEST(FakeFloppy, CopyThatDoesNotFitLeavesNothing) {
  FakePlatform platform;
  platform.add_floppy('A', "/mnt/a", 512, 4);
  platform.add_file("/src/big", std::string(2049, 'x'));
  platform.add_file("/src/fits", std::string(2048, 'x'));
  EXPECT_EQ(platform.copy_file("/src/big", "/mnt/a/big", std::nullopt, unwatched_copy()).error(),
            ENOSPC);
  EXPECT_FALSE(platform.contents("/mnt/a/big"));
  EXPECT_TRUE(platform.copy_file("/src/fits", "/mnt/a/fits", std::nullopt, unwatched_copy()).ok());
  EXPECT_EQ(platform.free_clusters("/mnt/a"), 0u);
  // Replacing a file frees its old clusters first.
  EXPECT_TRUE(platform.copy_file("/src/fits", "/mnt/a/fits", std::nullopt, unwatched_copy()).ok());
  // With no cluster free even 3 bytes do not fit, and the failed append must not leave an empty
  // file behind.
  EXPECT_EQ(platform.append_file("/mnt/a/DESCRIPT.ION", "x\r\n").error(), ENOSPC);
  EXPECT_FALSE(platform.contents("/mnt/a/DESCRIPT.ION"));
}

// The disk changes inside read_key: the files present go to taken_out, named from the disk's root,
// and the next entry of inserts takes their place. Directories go with the old disk, so only NEW's
// one cluster counts and 99 stay free.
TEST(FakeFloppy, DisksChangeAtKeyReads) {
  FakePlatform platform;
  platform.add_floppy('A', "/mnt/a", 512, 100);
  platform.add_file("/mnt/a/OLD", "old");
  platform.add_directory("/mnt/a/DIR");
  // A reference into the platform, not a copy: read_key sees the disk queued here, and the checks
  // see what it moved.
  FakeFloppy& floppy = platform.floppies.at("/mnt/a");
  floppy.inserts.push_back({{"NEW", "new"}});
  platform.keys = {' ', ' '};

  EXPECT_EQ(platform.read_key(), ' ');
  ASSERT_EQ(floppy.taken_out.size(), 1u);
  EXPECT_EQ(floppy.taken_out[0], (std::map<std::string, std::string>{{"OLD", "old"}}));
  EXPECT_EQ(platform.files_in("/mnt/a"), std::vector<std::string>{"NEW"});
  EXPECT_EQ(platform.stat_path("/mnt/a/DIR").kind, FileKind::absent);
  EXPECT_EQ(platform.free_clusters("/mnt/a"), 99u);

  // No disk left to insert: the same one stays.
  EXPECT_EQ(platform.read_key(), ' ');
  EXPECT_EQ(floppy.taken_out.size(), 1u);
  EXPECT_EQ(platform.files_in("/mnt/a"), std::vector<std::string>{"NEW"});
  // Two keys were queued, so a third read finds none and gives -1.
  EXPECT_EQ(platform.read_key(), -1);
}

// The model's links, FIFOs and open directories behave as the Linux
// platform's do (src/os/linux_directories_test.cpp).
class FakeDirectories : public testing::Test {
 protected:
  void SetUp() override {
    platform.add_file("/t/file", "contents");
    platform.add_file("/t/dir/inner", "inner contents");
    // A relative target is resolved from the link's own directory, so "file" means /t/file; to_dir
    // has an absolute one.
    platform.add_link("/t/to_file", "file");
    platform.add_link("/t/to_dir", "/t/dir");
    platform.add_link("/t/dangling", "missing");
    platform.add_link("/t/loop", "loop");
    platform.add_fifo("/t/fifo");
    platform.modified_times["/t/file"] = 1'000'000'000'000'000'000;  // nanoseconds
  }

  FakePlatform platform;
};

TEST_F(FakeDirectories, PathsFollowLinks) {
  EXPECT_EQ(platform.stat_path("/t/to_file").kind, FileKind::regular);
  EXPECT_EQ(platform.stat_path("/t/to_file").inode, platform.stat_path("/t/file").inode);
  // The 10^18 nanoseconds set in SetUp come back as 10^9, since modified is in seconds.
  EXPECT_EQ(platform.stat_path("/t/to_file").modified, 1'000'000'000);
  EXPECT_EQ(platform.stat_path("/t/to_dir").kind, FileKind::directory);
  EXPECT_EQ(platform.stat_path("/t/to_dir/inner").size, 14u);
  EXPECT_EQ(platform.stat_path("/t/dangling").kind, FileKind::absent);
  // stat_path shows a loop and a dangling link alike as absent; read_pieces tells the loop apart
  // with ELOOP.
  EXPECT_EQ(platform.stat_path("/t/loop").kind, FileKind::absent);
  EXPECT_EQ(platform.stat_path("/t/fifo").kind, FileKind::other);
  const PieceReader keep = [](std::string_view) { return true; };
  EXPECT_TRUE(platform.read_pieces("/t/to_dir/inner", keep).ok());
  EXPECT_EQ(platform.read_pieces("/t/fifo", keep).error(), EINVAL);
  EXPECT_EQ(platform.read_pieces("/t/loop", keep).error(), ELOOP);
  std::map<std::string, FileKind> listed;
  for (const DirectoryEntry& entry : platform.list_directory("/t")) {
    listed[entry.name] = entry.kind;
  }
  // list_directory does not follow links: to_file and to_dir are absent here although stat_path
  // finds their targets.
  EXPECT_EQ(listed, (std::map<std::string, FileKind>{{"dangling", FileKind::absent},
                                                     {"dir", FileKind::directory},
                                                     {"fifo", FileKind::other},
                                                     {"file", FileKind::regular},
                                                     {"loop", FileKind::absent},
                                                     {"to_dir", FileKind::absent},
                                                     {"to_file", FileKind::absent}}));
}

// Three views of one entry: list_entries gives the link itself, stat_entry gives the kind of its
// target and sets link, and open_subdirectory refuses links altogether.
TEST_F(FakeDirectories, OpenDirectoriesListAndExamineTheirEntries) {
  Result<DirectoryHandle> top = platform.open_directory("/t");
  ASSERT_TRUE(top.ok());
  std::map<std::string, EntryKind> listed;
  EXPECT_TRUE(platform
                  .list_entries(*top, [&](std::string_view name,
                                          EntryKind kind) { listed[std::string(name)] = kind; })
                  .ok());
  EXPECT_EQ(listed, (std::map<std::string, EntryKind>{{"dangling", EntryKind::symbolic_link},
                                                      {"dir", EntryKind::directory},
                                                      {"fifo", EntryKind::other},
                                                      {"file", EntryKind::regular},
                                                      {"loop", EntryKind::symbolic_link},
                                                      {"to_dir", EntryKind::symbolic_link},
                                                      {"to_file", EntryKind::symbolic_link}}));
  struct Case {
    const char* name = "";
    FileKind kind = FileKind::absent;
    bool link = false;
    // 0 when it opens. A link gives ENOTDIR even when it leads to a directory, so a walk that goes
    // down this way cannot be led round in a circle by links.
    int open_error = 0;  // of open_subdirectory
  };
  const std::vector<Case> cases = {
      {.name = "file", .kind = FileKind::regular, .link = false, .open_error = ENOTDIR},
      {.name = "to_file", .kind = FileKind::regular, .link = true, .open_error = ENOTDIR},
      {.name = "dir", .kind = FileKind::directory, .link = false, .open_error = 0},
      {.name = "to_dir", .kind = FileKind::directory, .link = true, .open_error = ENOTDIR},
      {.name = "dangling", .kind = FileKind::absent, .link = true, .open_error = ENOTDIR},
      {.name = "fifo", .kind = FileKind::other, .link = false, .open_error = ENOTDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<EntryStatus> entry = platform.stat_entry(*top, c.name);
    ASSERT_TRUE(entry.ok());
    EXPECT_EQ(entry->status.kind, c.kind);
    EXPECT_EQ(entry->link, c.link);
    // The returned handle is a temporary, closed at the end of this statement; otherwise the count
    // of open directories below would be higher than 1.
    EXPECT_EQ(platform.open_subdirectory(*top, c.name).error(), c.open_error);
  }
  EXPECT_EQ(platform.stat_entry(*top, "missing").error(), ENOENT);
  // ".." is refused as a name, not looked up, so a handle does not lead out of its directory.
  EXPECT_EQ(platform.stat_entry(*top, "..").error(), EINVAL);
  // Opening by path does follow a link, and the open is counted under the target, /t/dir.
  EXPECT_EQ(platform.open_directory("/t/to_dir").error(), 0);
  EXPECT_EQ(platform.open_directory("/t/file").error(), ENOTDIR);
  EXPECT_EQ(platform.open_directory("/t/missing").error(), ENOENT);
  EXPECT_EQ(platform.directory_opens["/t/dir"], 2);  // once by name, once through the link
  EXPECT_EQ(platform.open_directories, 1);           // only /t is still open
}

// Reading and searching are separate rights, as with the r and x bits on Linux. Without the first
// the directory does not open; without the second it opens and lists, but its entries cannot be
// examined.
TEST_F(FakeDirectories, DirectoriesThatMayNotBeReadOrSearched) {
  platform.unreadable_directories.insert("/t/dir");
  EXPECT_EQ(platform.open_directory("/t/dir").error(), EACCES);
  // A directory that may not be read looks the same here as an empty one; only open_directory
  // gives the reason.
  EXPECT_TRUE(platform.list_directory("/t/dir").empty());
  platform.unreadable_directories.clear();
  platform.unsearchable_directories.insert("/t/dir");
  Result<DirectoryHandle> dir = platform.open_directory("/t/dir");
  ASSERT_TRUE(dir.ok());
  int names = 0;
  EXPECT_TRUE(platform.list_entries(*dir, [&](std::string_view, EntryKind) { ++names; }).ok());
  EXPECT_EQ(names, 1);
  EXPECT_EQ(platform.stat_entry(*dir, "inner").error(), EACCES);
  platform.failing_listings["/t/dir"] = EIO;
  // names still holds 1 from the listing above. The callback runs for inner before EIO comes back,
  // so names already received are not the full list unless the result is ok.
  EXPECT_EQ(platform.list_entries(*dir, [&](std::string_view, EntryKind) { ++names; }).error(),
            EIO);
  EXPECT_EQ(names, 2);  // the entries before the failure were read
}

// A source written to while it is copied: the copy sees it change, and what
// it holds afterwards is the new contents with a later time.
TEST(FakePlatform, SourceWrittenWhileItIsCopied) {
  FakePlatform platform;
  platform.add_file("/src/a", "old");
  platform.add_directory("/dst");
  platform.written_while_copied["/src/a"] = "new!";
  // Taken before the copy, because the write happens during it. The size goes from 3 to 4 and the
  // time moves on by a second, so the Measured values no longer hold and the copy ends with
  // ESTALE.
  const FileStatus before = platform.stat_path("/src/a");
  EXPECT_EQ(platform
                .copy_file("/src/a", "/dst/a", Measured{before.size, before.modified_ns},
                           unwatched_copy())
                .error(),
            ESTALE);
  EXPECT_FALSE(platform.contents("/dst/a"));
  EXPECT_EQ(platform.contents("/src/a"), "new!");
  EXPECT_EQ(platform.stat_path("/src/a").modified_ns, before.modified_ns + 1'000'000'000);
  // Without a Measured there is nothing to hold the source to, so the copy succeeds.
  EXPECT_TRUE(platform.copy_file("/src/a", "/dst/a", std::nullopt, unwatched_copy()).ok());
}

// A name another run takes meanwhile, and a file system with no room for new blocks.
TEST(FakePlatform, RenameAndAllocationFaults) {
  FakePlatform platform;
  platform.add_file("/work/tmp", "mine");
  platform.made_meanwhile["/work/image"] = "theirs";
  // The failed rename leaves both files whole: image keeps its contents, and tmp is still there
  // for the next rename.
  EXPECT_EQ(platform.rename_no_replace("/work/tmp", "/work/image").error(), EEXIST);
  EXPECT_EQ(platform.contents("/work/image"), "theirs");
  EXPECT_TRUE(platform.rename_no_replace("/work/tmp", "/work/other").ok());
  EXPECT_EQ(platform.files_in("/work"), (std::vector<std::string>{"image", "other"}));

  // Set on the directory, the fault reaches files below it. Creating the file still succeeds; only
  // allocate_blocks fails.
  platform.failing_block_allocations["/work"] = ENOSPC;
  Result<FileHandle> full = platform.open_locked("/work/new", OpenMode::create_new);
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(platform.allocate_blocks(*full, 100).error(), ENOSPC);
  platform.add_directory("/elsewhere");
  Result<FileHandle> roomy = platform.open_locked("/elsewhere/new", OpenMode::create_new);
  ASSERT_TRUE(roomy.ok());
  EXPECT_TRUE(platform.allocate_blocks(*roomy, 100).ok());
  // The size given to allocate_blocks is in bytes, and the new bytes read as zero.
  EXPECT_EQ(platform.contents("/elsewhere/new"), std::string(100, '\0'));
}

}  // namespace
}  // namespace velm

namespace velm {
namespace {

// A medium that lies gives the changed bytes to every read of the file, and a new file appears
// under its name only when it is named, never over another.
TEST(FakePlatform, ALyingMediumAndNewFilesWithoutAName) {
  FakePlatform fake;
  fake.add_file("/disk/copy.bin", "abcdef");
  fake.misread_bytes["/disk/copy.bin"] = {2};
  std::string read;
  ASSERT_TRUE(fake.read_from_disk("/disk/copy.bin", [&](std::string_view piece) {
    read += piece;
    return true;
  }));
  EXPECT_EQ(read, std::string("ab") + static_cast<char>('c' ^ 0x5A) + "def");
  EXPECT_EQ(fake.disk_reads["/disk/copy.bin"], 1);
  EXPECT_EQ(fake.contents("/disk/copy.bin"), "abcdef") << "what is stored stays";

  Result<FileHandle> file = fake.open_new_file("/disk");
  ASSERT_TRUE(file);
  ASSERT_TRUE(fake.write_at(*file, 0, "new"));
  EXPECT_EQ(fake.files_in("/disk"), std::vector<std::string>{"copy.bin"});
  EXPECT_EQ(fake.name_new_file(*file, "/disk/copy.bin", 5).error(), EEXIST);
  ASSERT_TRUE(fake.name_new_file(*file, "/disk/new.bin", 5));
  EXPECT_EQ(fake.contents("/disk/new.bin"), "new");
  EXPECT_EQ(fake.modified_times["/disk/new.bin"], 5'000'000'000);
  {
    Result<FileHandle> dropped = fake.open_new_file("/disk");
    ASSERT_TRUE(dropped);
    ASSERT_TRUE(fake.write_at(*dropped, 0, "never named"));
  }
  EXPECT_EQ(fake.files_in("/disk"), (std::vector<std::string>{"copy.bin", "new.bin"}));
  EXPECT_EQ(fake.open_new_file("/nowhere").error(), ENOENT);
}

}  // namespace
}  // namespace velm
