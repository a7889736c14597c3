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
  EXPECT_EQ(platform.copy_file("/src/big", "/mnt/a/big").error(), ENOSPC);
  EXPECT_FALSE(platform.contents("/mnt/a/big"));
  EXPECT_TRUE(platform.copy_file("/src/fits", "/mnt/a/fits").ok());
  EXPECT_EQ(platform.free_clusters("/mnt/a"), 0u);
  // Replacing a file frees its old clusters first.
  EXPECT_TRUE(platform.copy_file("/src/fits", "/mnt/a/fits").ok());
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

}  // namespace
}  // namespace velm
