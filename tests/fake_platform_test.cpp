#include "support/fake_platform.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace velm {
namespace {

// What a FAT floppy reports free after the files are stored on it.
TEST(FakeFloppy, FreeClustersFromWhatIsStored) {
  struct Case {
    const char* name;
    std::uint64_t cluster_bytes;
    std::vector<std::pair<std::string, std::size_t>> files;  // name below the root, bytes
    std::vector<std::string> directories;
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

TEST(FakeFloppy, ADirectoryOnTheDiskReportsTheDisk) {
  FakePlatform platform;
  platform.add_floppy('A', "/mnt/a", 1024, 10);
  platform.add_file("/mnt/a/SUB/F", std::string(2048, 'x'));
  const Result<Allocation> sub = platform.query_allocation("/mnt/a/SUB");
  ASSERT_TRUE(sub.ok());
  EXPECT_EQ(sub->bytes_per_cluster, 1024u);
  EXPECT_EQ(sub->available_clusters, 7u);
}

TEST(FakeFloppy, CopyThatDoesNotFitLeavesNothing) {
  FakePlatform platform;
  platform.add_floppy('A', "/mnt/a", 512, 4);
  platform.add_file("/src/big", std::string(2049, 'x'));
  platform.add_file("/src/fits", std::string(2048, 'x'));
  EXPECT_EQ(platform.copy_file("/src/big", "/mnt/a/big", std::nullopt).error(), ENOSPC);
  EXPECT_FALSE(platform.contents("/mnt/a/big"));
  EXPECT_TRUE(platform.copy_file("/src/fits", "/mnt/a/fits", std::nullopt).ok());
  EXPECT_EQ(platform.free_clusters("/mnt/a"), 0u);
  // Replacing a file frees its old clusters first.
  EXPECT_TRUE(platform.copy_file("/src/fits", "/mnt/a/fits", std::nullopt).ok());
  EXPECT_EQ(platform.append_file("/mnt/a/DESCRIPT.ION", "x\r\n").error(), ENOSPC);
  EXPECT_FALSE(platform.contents("/mnt/a/DESCRIPT.ION"));
}

TEST(FakeFloppy, DisksChangeAtKeyReads) {
  FakePlatform platform;
  platform.add_floppy('A', "/mnt/a", 512, 100);
  platform.add_file("/mnt/a/OLD", "old");
  platform.add_directory("/mnt/a/DIR");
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
  EXPECT_EQ(platform.read_key(), -1);
}

// A source written to while it is copied: the copy sees it change, and what
// it holds afterwards is the new contents with a later time.
TEST(FakePlatform, SourceWrittenWhileItIsCopied) {
  FakePlatform platform;
  platform.add_file("/src/a", "old");
  platform.add_directory("/dst");
  platform.written_while_copied["/src/a"] = "new!";
  const FileStatus before = platform.stat_path("/src/a");
  EXPECT_EQ(
      platform.copy_file("/src/a", "/dst/a", Measured{before.size, before.modified_ns}).error(),
      ESTALE);
  EXPECT_FALSE(platform.contents("/dst/a"));
  EXPECT_EQ(platform.contents("/src/a"), "new!");
  EXPECT_EQ(platform.stat_path("/src/a").modified_ns, before.modified_ns + 1'000'000'000);
  EXPECT_TRUE(platform.copy_file("/src/a", "/dst/a", std::nullopt).ok());
}

// A name another run takes meanwhile, and a file system with no room for new blocks.
TEST(FakePlatform, RenameAndAllocationFaults) {
  FakePlatform platform;
  platform.add_file("/work/tmp", "mine");
  platform.made_meanwhile["/work/image"] = "theirs";
  EXPECT_EQ(platform.rename_no_replace("/work/tmp", "/work/image").error(), EEXIST);
  EXPECT_EQ(platform.contents("/work/image"), "theirs");
  EXPECT_TRUE(platform.rename_no_replace("/work/tmp", "/work/other").ok());
  EXPECT_EQ(platform.files_in("/work"), (std::vector<std::string>{"image", "other"}));

  platform.failing_block_allocations["/work"] = ENOSPC;
  Result<FileHandle> full = platform.open_locked("/work/new", OpenMode::create_new);
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(platform.allocate_blocks(*full, 100).error(), ENOSPC);
  platform.add_directory("/elsewhere");
  Result<FileHandle> roomy = platform.open_locked("/elsewhere/new", OpenMode::create_new);
  ASSERT_TRUE(roomy.ok());
  EXPECT_TRUE(platform.allocate_blocks(*roomy, 100).ok());
  EXPECT_EQ(platform.contents("/elsewhere/new"), std::string(100, '\0'));
}

}  // namespace
}  // namespace velm
