#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>

#include "fat/volume.h"
#include "support/judges.h"
#include "support/scratch_directory.h"
#include "support/volume_testing.h"

namespace velm::fat {
namespace {

using testing::blank;
using testing::holds_exactly;
using testing::JudgedTest;
using testing::open_volume;
using testing::read;
using testing::write;

class FatVolumeWrite : public JudgedTest {};

TEST_F(FatVolumeWrite, EveryFormatTakesFilesOfEverySize) {
  for (const Geometry& g : floppy_formats()) {
    SCOPED_TRACE(g.kb);
    std::vector<std::uint8_t> image = blank(g.kb);
    Volume volume = open_volume(image);
    // Cluster sizes differ between formats, so the file sizes are built from this one to hit the
    // same edges everywhere: none, one byte, exactly one cluster, one byte over.
    const std::uint32_t cluster = volume.cluster_bytes();
    const std::map<std::string, std::string> files = {
        {"EMPTY", ""},
        {"ONE.BIN", "x"},
        {"CLUSTER.BIN", patterned_bytes(cluster, 1)},
        {"OVER.BIN", patterned_bytes(cluster + 1, 2)},
        {"Some long name.data", patterned_bytes(5 * cluster - 7, 3)},
    };
    for (const auto& [name, contents] : files) {
      ASSERT_TRUE(write(volume, name, contents).ok()) << name;
    }
    EXPECT_EQ(volume.free_clusters(), g.clusters - (0 + 1 + 1 + 2 + 5));
    // The four short names take one entry each; "Some long name.data" has 19 units, so two long
    // entries and a short one: 4 + 3 = 7.
    EXPECT_EQ(volume.free_root_entries(), g.root_entries - 7);
    EXPECT_TRUE(volume.root_has_files());
    for (const auto& [name, contents] : files) {
      EXPECT_EQ(read(volume, name), contents) << name;
    }
    EXPECT_TRUE(holds_exactly(image, files));
  }
}

TEST_F(FatVolumeWrite, NamesInEveryForm) {
  std::vector<std::uint8_t> image = blank(1440);
  Volume volume = open_volume(image);
  const std::map<std::string, std::string> files = {
      {"README.TXT", "upper"},
      {"notes.txt", "lower: a long name"},
      {"CHANGES.txt", "lower extension"},
      {"ReadMe.md", "mixed"},
      {"A long file name with spaces.text", "long"},
      {"archive.tar.gz", "dots"},
      {"a+b,c;d=e[f].txt", "characters of long names only"},
      {".hidden", "leading dot"},
      {"über.txt", "non-ASCII"},
      {"日本語.txt", "CJK"},
      {std::string(200, 'n') + ".txt", "long long name"},
  };
  for (const auto& [name, contents] : files) {
    ASSERT_TRUE(write(volume, name, contents).ok()) << name;
  }
  // 8.3 names without small letters take one entry each, the others (small
  // letters too) one per 13 units plus one.
  EXPECT_EQ(volume.free_root_entries(), 224u - (1 + 2 + 2 + 2 + 4 + 3 + 3 + 2 + 2 + 2 + 17));
  EXPECT_TRUE(holds_exactly(image, files));
}

TEST_F(FatVolumeWrite, NamesThatDifferInLetterCaseAreOneFile) {
  std::vector<std::uint8_t> image = blank(720);
  Volume volume = open_volume(image);
  ASSERT_TRUE(write(volume, "über.txt", "first").ok());
  ASSERT_TRUE(write(volume, "ÜBER.TXT", "second, longer").ok());
  ASSERT_TRUE(write(volume, "readme.txt", "one").ok());
  ASSERT_TRUE(write(volume, "ReadMe.TXT", "two").ok());
  ASSERT_TRUE(write(volume, "Long Name.txt", "three").ok());
  ASSERT_TRUE(write(volume, "LONGNA~1.TXT", "four, through the alias").ok());
  // Six writes leave three files of one cluster each, since each second write replaces the first
  // and frees its cluster. The names stay as first written, because a replace changes the entry
  // but not its name.
  EXPECT_EQ(volume.free_clusters(), 713u - 3);
  EXPECT_EQ(read(volume, "üBER.txt"), "second, longer");
  EXPECT_TRUE(holds_exactly(image, {{"über.txt", "second, longer"},
                                    {"readme.txt", "two"},
                                    {"Long Name.txt", "four, through the alias"}}));
}

TEST_F(FatVolumeWrite, ReplaceMovesTheDataAndFreesTheOldClusters) {
  std::vector<std::uint8_t> image = blank(160);
  Volume volume = open_volume(image);
  const std::string old_data = patterned_bytes(200 * 512, 1);
  ASSERT_TRUE(write(volume, "Data file.bin", old_data).ok());
  ASSERT_TRUE(write(volume, "OTHER", "other").ok());
  // 313 clusters: 200 + 1 in use leave room for no second copy of 200.
  const std::vector<std::uint8_t> before = image;
  EXPECT_EQ(write(volume, "DATA FILE.BIN", patterned_bytes(200 * 512, 2)).error(), ENOSPC);
  EXPECT_EQ(image, before);
  EXPECT_TRUE(volume.take_writes().size() > 0);  // the two files before

  // 100 * 512 + 3 bytes need 101 clusters, which fit into the 313 - 201 = 112 still free beside
  // the old copy. The old 200 come back only after the switch.
  const std::string new_data = patterned_bytes(100 * 512 + 3, 3);
  ASSERT_TRUE(write(volume, "DATA FILE.BIN", new_data).ok());
  EXPECT_EQ(volume.free_clusters(), 313u - 1 - 101);
  EXPECT_EQ(read(volume, "data file.bin"), new_data);
  EXPECT_TRUE(holds_exactly(image, {{"Data file.bin", new_data}, {"OTHER", "other"}}));

  ASSERT_TRUE(write(volume, "data file.bin", "").ok());
  EXPECT_EQ(volume.free_clusters(), 313u - 1);
  EXPECT_TRUE(holds_exactly(image, {{"Data file.bin", ""}, {"OTHER", "other"}}));
}

TEST_F(FatVolumeWrite, FullRootFailsWithNoSpaceAndChangesNothing) {
  std::vector<std::uint8_t> image = blank(1440);
  Volume volume = open_volume(image);
  std::map<std::string, std::string> files;
  // Names such as F0 and F221 are short forms of one entry each, so 222 of them leave two of the
  // root's 224 entries. The root has a fixed size and cannot grow as a folder can.
  for (int i = 0; i < 222; ++i) {
    const std::string name = "F" + std::to_string(i);
    files[name] = name;
    ASSERT_TRUE(write(volume, name, name).ok()) << name;
  }
  ASSERT_EQ(volume.free_root_entries(), 2u);
  (void)volume.take_writes();
  const std::vector<std::uint8_t> before = image;
  // 14 units take two long-name entries and the short one.
  EXPECT_EQ(write(volume, "Fourteen units", "x").error(), ENOSPC);
  EXPECT_EQ(image, before);
  EXPECT_TRUE(volume.take_writes().empty());
  EXPECT_EQ(volume.free_root_entries(), 2u);

  // Mixed case rules out a short entry alone, so these four letters take one long entry and one
  // short, exactly the two left.
  files["Long"] = "two entries";
  ASSERT_TRUE(write(volume, "Long", files["Long"]).ok());
  EXPECT_EQ(volume.free_root_entries(), 0u);
  EXPECT_EQ(write(volume, "ANOTHER", "x").error(), ENOSPC);
  // A replace needs no entry.
  files["F7"] = "replaced";
  EXPECT_TRUE(write(volume, "f7", files["F7"]).ok());
  EXPECT_TRUE(holds_exactly(image, files));
}

TEST_F(FatVolumeWrite, FullClustersFailWithNoSpaceAndChangeNothing) {
  std::vector<std::uint8_t> image = blank(160);
  Volume volume = open_volume(image);
  const std::string big = patterned_bytes(300 * 512, 4);
  ASSERT_TRUE(write(volume, "BIG", big).ok());
  (void)volume.take_writes();
  const std::vector<std::uint8_t> before = image;
  // 313 - 300 leaves 13 clusters, and the one byte over 13 * 512 asks for a fourteenth. The same
  // name with exactly 13 * 512 bytes then fits, which shows that the failed try kept nothing.
  EXPECT_EQ(write(volume, "REST", patterned_bytes(13 * 512 + 1, 5)).error(), ENOSPC);
  EXPECT_EQ(image, before);
  EXPECT_TRUE(volume.take_writes().empty());
  EXPECT_EQ(volume.free_clusters(), 13u);

  const std::string rest = patterned_bytes(13 * 512, 5);
  ASSERT_TRUE(write(volume, "REST", rest).ok());
  EXPECT_EQ(volume.free_clusters(), 0u);
  // An empty file needs an entry but no cluster, so it still fits on a disk where a single byte
  // does not.
  EXPECT_TRUE(write(volume, "EMPTY", "").ok());
  EXPECT_EQ(write(volume, "ONE", "1").error(), ENOSPC);
  EXPECT_TRUE(holds_exactly(image, {{"BIG", big}, {"REST", rest}, {"EMPTY", ""}}));
}

TEST_F(FatVolumeWrite, NamesFatCannotHoldChangeNothing) {
  std::vector<std::uint8_t> image = blank(720);
  Volume volume = open_volume(image);
  const std::vector<std::uint8_t> before = image;
  EXPECT_EQ(write(volume, "a*b", "x").error(), EINVAL);
  EXPECT_EQ(write(volume, "", "x").error(), EINVAL);
  EXPECT_EQ(write(volume, "trailing.", "x").error(), EINVAL);
  // The byte FC alone is not valid UTF-8, so this fails as an encoding error and not as a
  // forbidden character.
  EXPECT_EQ(write(volume, "Latin-1 \xFC", "x").error(), EILSEQ);
  EXPECT_EQ(write(volume, std::string(256, 'a'), "x").error(), ENAMETOOLONG);
  // Five bytes announced and four given: the sizes are compared before the name is looked up, so
  // nothing has been touched.
  EXPECT_EQ(volume.write_file("SIZE", 5, testing::bytes("four"), testing::test_time).error(),
            EINVAL);
  EXPECT_EQ(image, before);
  EXPECT_TRUE(volume.take_writes().empty());
  EXPECT_TRUE(holds_exactly(image, {}));
}

TEST_F(FatVolumeWrite, TimesAreTheCallersInTwoSeconds) {
  std::vector<std::uint8_t> image = blank(720);
  Volume volume = open_volume(image);
  // FAT dates begin in 1980, so an earlier time becomes the very first one: the listing must show
  // 0:00, not the 12:00 given here.
  ASSERT_TRUE(volume
                  .write_file("OLD", 1, testing::bytes("o"),
                              {.year = 1975, .month = 6, .day = 1, .hour = 12})
                  .ok());
  ASSERT_TRUE(volume
                  .write_file("NEW", 1, testing::bytes("n"),
                              {.year = 2099, .month = 12, .day = 31, .hour = 23, .minute = 59})
                  .ok());
  ScratchDirectory scratch;
  testing::save_image(scratch / "disk.img", image);
  const std::string listing = testing::run_tool("mdir", {"-i", scratch / "disk.img", "::"}).output;
  // The line break before and the space after the name keep it from matching inside another line.
  // A name that is missing gives an empty string, so the checks below fail and print the listing.
  const auto line_of = [&](const std::string& name) {
    const std::size_t at = listing.find("\n" + name + " ");
    return at == std::string::npos ? "" : listing.substr(at + 1, listing.find('\n', at + 1) - at);
  };
  EXPECT_NE(line_of("OLD").find(" 1980-01-01   0:00"), std::string::npos) << listing;
  EXPECT_NE(line_of("NEW").find(" 2099-12-31  23:59"), std::string::npos) << listing;
}

// A file written without its data: the caller puts the data into the runs
// the volume gives, and the file reads back whole (its last cluster's rest
// zeroed by the caller too), the image clean.
TEST_F(FatVolumeWrite, DataIntoTheRunsOfAFileWrittenWithoutIt) {
  std::vector<std::uint8_t> image = blank(1440);
  Volume volume = open_volume(image);
  ASSERT_TRUE(write(volume, "FIRST.TXT", std::string(700, 'f')).ok());
  const std::string data = patterned_bytes(5000, 5);
  ASSERT_TRUE(volume.write_file("Second file.txt", 5000, {}, testing::test_time).ok());
  // Writing by name returns only a status, so the runs are asked for afterwards, here in other
  // letter case.
  const std::vector<WriteStep> runs = volume.data_runs("second FILE.txt");
  std::uint64_t total = 0;
  for (const WriteStep& run : runs) {
    EXPECT_EQ(run.kind, StepKind::data);
    EXPECT_EQ(run.length % 512, 0u);
    // The run is longer than the data: 5000 bytes take ten clusters, 5120 bytes. Only 5000 are
    // copied and the last 120 stay zero from the blank image. The inner minimum keeps the
    // subtraction from going below zero once all data is placed.
    const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(
        run.length, data.size() - std::min<std::uint64_t>(total, data.size())));
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(total), part,
                image.begin() + static_cast<std::ptrdiff_t>(run.offset));
    total += run.length;
  }
  EXPECT_EQ(runs.size(), 1u);  // contiguous
  EXPECT_EQ(total, 10u * 512);
  EXPECT_EQ(read(volume, "Second file.txt"), data);
  // No file has this name; a missing file has no runs, just as an empty one has none.
  EXPECT_TRUE(volume.data_runs("EMPTY.TXT").empty());
  EXPECT_TRUE(
      holds_exactly(image, {{"FIRST.TXT", std::string(700, 'f')}, {"Second file.txt", data}}));
}

// A file whose clusters and its folder's growth are all the free clusters
// is placed, the disk's last cluster among them: mtools refuses a disk where
// an entry from 3 up to the cluster count leads there, so only a chain's
// first cluster (led to by its directory entry) or one after the cluster
// before it may be the last.
TEST_F(FatVolumeWrite, AFileWhoseNeedIsAllTheRoomLeftIsPlaced) {
  constexpr std::uint32_t cluster = 512;
  struct Case {
    const char* name;
    // Files written in order from the disk's first cluster on, each of this
    // many clusters; those marked emptied are then replaced by empty ones.
    std::vector<std::pair<const char*, std::uint32_t>> files;
    std::vector<const char*> emptied;
    const char* written;  // then this file, taking every free cluster
    std::uint32_t clusters;
  };
  // The file FIRST (cluster 2, whose entry mtools does not check), then the
  // folder FLAT (cluster 3) holding '.', '..' and F1 to F14: full, so a new
  // file there makes it grow by one cluster.
  std::vector<std::pair<const char*, std::uint32_t>> full_folder;
  static const char* const names[] = {"FLAT/F1",  "FLAT/F2",  "FLAT/F3",  "FLAT/F4", "FLAT/F5",
                                      "FLAT/F6",  "FLAT/F7",  "FLAT/F8",  "FLAT/F9", "FLAT/F10",
                                      "FLAT/F11", "FLAT/F12", "FLAT/F13", "FLAT/F14"};
  for (const char* name : names) {
    full_folder.emplace_back(name, 1);
  }
  const auto then = [&](std::vector<std::pair<const char*, std::uint32_t>> more) {
    std::vector<std::pair<const char*, std::uint32_t>> files = full_folder;
    files.insert(files.end(), more.begin(), more.end());
    return files;
  };
  const Case cases[] = {
      {.name = "the 11 clusters that end the disk: 10 of data, 1 the folder grows by",
       .files = then({{"BIG", 2847 - 1 - 1 - 14 - 11}}),
       .emptied = {},
       .written = "FLAT/NEW.BIN",
       .clusters = 10},
      {.name = "two clusters apart and the last: the growth, then the data from the last on",
       .files = then({{"H1", 1}, {"A", 1000}, {"H2", 1}, {"B", 1828}, {"H3", 1}}),
       .emptied = {"H1", "H2", "H3"},
       .written = "FLAT/NEW.BIN",
       .clusters = 2},
      {.name = "no growth: one cluster apart and the last",
       .files = then({{"A", 1000}, {"H2", 1}, {"B", 1829}, {"H3", 1}}),
       .emptied = {"H2", "H3"},
       .written = "NEW.BIN",
       .clusters = 2},
  };
  // A failed assertion ends its case only.
  const auto check = [](const Case& c) {
    std::vector<std::uint8_t> image = blank(1440);
    Volume volume = open_volume(image);
    testing::Tree tree = {.files = {{"FIRST", "1"}}};
    ASSERT_TRUE(write(volume, "FIRST", "1").ok());
    ASSERT_TRUE(volume.make_folder("FLAT", testing::test_time).ok());
    unsigned seed = 0;
    for (const auto& [name, clusters] : c.files) {
      tree.files[name] = patterned_bytes(std::size_t{clusters} * cluster, ++seed);
      ASSERT_TRUE(testing::write_path(volume, name, tree.files[name]).ok()) << name;
    }
    for (const char* name : c.emptied) {
      tree.files[name] = "";
      ASSERT_TRUE(write(volume, name, "").ok()) << name;
    }
    ASSERT_EQ(volume.free_clusters(), c.clusters + (c.written[0] == 'F' ? 1 : 0));
    tree.files[c.written] = patterned_bytes(std::size_t{c.clusters} * cluster, ++seed);
    ASSERT_TRUE(testing::write_path(volume, c.written, tree.files[c.written]).ok());
    EXPECT_EQ(volume.free_clusters(), 0u);
    EXPECT_TRUE(testing::holds_tree(image, tree));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    check(c);
  }
}

}  // namespace
}  // namespace velm::fat
