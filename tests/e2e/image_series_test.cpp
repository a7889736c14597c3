// Numbered series of floppy images written by the built program, each image
// judged by fsck.fat, minfo, mdir and mcopy.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/image_run.h"
#include "e2e/run_output.h"
#include "e2e/series_checks.h"
#include "e2e/velm_process.h"

namespace velm::e2e {
namespace {

using namespace expected;

// Unsigned like file_size, so image sizes such as 360 * kb compare without mixing signs.
constexpr std::uint64_t kb = 1024;

// Adds the expected side of a run: contents and entries, keyed by file name and filled while the
// sources are written. Together with the placement read from the log they go to expected_disks,
// whose result is compared image by image. A fixture is built anew for each test, so both maps
// start empty.
class ImageSeries : public ImageRun {
 protected:
  // 150 files whose long names take four root entries each, with entries
  // in the list, and 100 short-named files without: the roots fill up
  // before the clusters do.
  void write_long_names_with_entries() {
    // A name of 29 characters takes three long-name entries of 13 characters each and one short
    // entry. That makes 150 * 4 + 100 = 700 root entries, against 224 in the root of a 1.44 MB
    // disk and 112 in that of a 720 KB one, while the data of the 250 files would fit on a single
    // 1.44 MB disk.
    std::string list;
    for (std::size_t i = 1; i <= 150; ++i) {
      const std::string name = numbered("Long file name number %03d.txt", i);
      contents[name] = patterned_bytes(100 + i * 37, static_cast<unsigned>(i));
      source_file(name, contents[name]);
      // The name is quoted because it has blanks. The line is kept with its CR LF, since the list
      // on an image is compared byte for byte.
      entries[name] = "\"" + name + "\" description " + std::to_string(i) + "\r\n";
      list += entries[name];
    }
    for (std::size_t i = 1; i <= 100; ++i) {
      const std::string name = numbered("S%03d.TXT", i);
      // Seeds from 1001 on, so none is shared with the long-named files.
      contents[name] = patterned_bytes(50 + i, static_cast<unsigned>(1000 + i));
      source_file(name, contents[name]);
    }
    // The list stays out of contents, because the copy log does not name it among the files of a
    // disk.
    source_file("DESCRIPT.ION", list);
  }

  Files contents;
  Files entries;
};

// The largest remaining file that fits goes on first; the figures are the
// images' own free clusters.
TEST_F(ImageSeries, SeveralDisksWithDescriptionsAndLog) {
  struct Source {
    std::string name;
    std::size_t size = 0;
    std::string entry;  // its line in the list, "" for none
  };
  // Sizes are chosen by the clusters they take, rounded up: 1,000,000 / 512 is 1953.1, so A.BIN
  // takes 1954.
  const std::vector<Source> sources = {
      {"A.BIN", 1'000'000, "A.BIN the largest\r\n"},       // 1954 clusters of 512 bytes
      {"B.BIN", 800'000, ""},                              // 1563
      {"C.BIN", 700'000, "C.BIN alone on the third\r\n"},  // 1368
      {"D.BIN", 450'000, "D.BIN \"quoted\" words\r\n"},    // 879
      {"E.BIN", 400'000, "E.BIN fifth\r\n"},               // 782
      {"F.TXT", 50'000, "F.TXT sixth\r\n"},                // 98
      {"G.TXT", 1'000, ""},                                // 2
  };
  // A.BIN leaves 893 of 2847 clusters, too few for B.BIN and C.BIN, so D.BIN (879) follows; of the
  // rest only G.TXT fits into the 14 left. On disk 2, B.BIN leaves 1284, too few for C.BIN (1368),
  // so E.BIN and F.TXT go on instead. The list takes one cluster on each image: 2847 - 1954 - 879
  // - 2 - 1 = 11 unused on the first.
  const std::vector<std::vector<std::string>> placement = {
      {"A.BIN", "D.BIN", "G.TXT"}, {"B.BIN", "E.BIN", "F.TXT"}, {"C.BIN"}};
  // 2847 clusters less the files' and the list's.
  const std::vector<std::uint64_t> unused = {11 * 512, 403 * 512, 1478 * 512};

  // These locals hide the fixture's members of the same names; the calls below use the locals.
  Files contents;
  Files entries;
  std::string list;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    contents[sources[i].name] = patterned_bytes(sources[i].size, static_cast<unsigned>(i));
    source_file(sources[i].name, contents[sources[i].name]);
    if (!sources[i].entry.empty()) {
      entries[sources[i].name] = sources[i].entry;
      list += sources[i].entry;
    }
  }
  // The line for H.TXT matches no source and is missing from entries, so an image whose list
  // carried it would fail the comparison.
  source_file("DESCRIPT.ION", list + "H.TXT not among the files\r\n");

  // No drive word is given here, which is why the expected output has assumed_a.
  const ProcessResult result = run_velm(options({"-log:copy.log", "src/*"}, "disk%02d.img"));
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  std::string expected_output = banner + creating_log("copy.log") + assumed_a + analyzing + hd_525 +
                                start(static_cast<std::int64_t>(sources.size()));
  std::string expected_log;
  // Counts down as the expected copies are added, so each change of disk shows what is still to
  // come: 4 files before disk 2, 1 before disk 3.
  std::int64_t remaining = static_cast<std::int64_t>(sources.size());
  for (std::size_t d = 0; d < placement.size(); ++d) {
    if (d != 0) {
      expected_output += next_disk(unused[d - 1], remaining);
    }
    expected_output +=
        disk_image(static_cast<std::int64_t>(d + 1), numbered("disk%02d.img", d + 1));
    expected_log += log_disk(static_cast<std::int64_t>(d + 1));
    for (const std::string& name : placement[d]) {
      expected_output += copying("src/" + name);
      expected_log += name + "\n";
      --remaining;
    }
  }
  // The last disk's unused bytes come first, then the sum over the disks before it: 1478 * 512 =
  // 756,736 and (11 + 403) * 512 = 211,968.
  expected_output += summary(unused[2], unused[0] + unused[1]);
  EXPECT_EQ(result.output, expected_output);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(log(), expected_log);

  const std::vector<Files> disks = expected_disks(placement, contents, entries);
  for (std::size_t d = 0; d < disks.size(); ++d) {
    EXPECT_TRUE(image_holds_exactly(path(numbered("disk%02d.img", d + 1)), disks[d]));
  }
  EXPECT_FALSE(exists(path("disk04.img")));
}

// 100 files of every kind of name, each with an entry, over several 360 KB
// images: every image holds exactly what the log puts under it.
TEST_F(ImageSeries, HundredFilesWithDescriptionsAreJudgedCompletely) {
  std::string list;
  for (int i = 0; i < 100; ++i) {
    char name[64];
    // i % 5 picks the pattern, so each kind of name occurs 20 times, and i in the name keeps the
    // names apart.
    const char* const patterns[] = {"FILE%03d.DAT", "lower%03d.txt", "Long name %03d.text",
                                    "Mixed%03d.Bin", "Ölfass %03d.txt"};
    std::snprintf(name, sizeof name, patterns[i % 5], i);
    // The factor spreads the sizes below 40,000 bytes: file 6 gets 47,514 % 40,000 = 7514. File 0
    // is empty, which on FAT takes a root entry but no cluster.
    const std::size_t size = i == 0 ? 0 : static_cast<std::size_t>(i * 7919 % 40000);
    contents[name] = patterned_bytes(size, static_cast<unsigned>(i));
    source_file(name, contents[name]);
    // Only names with a blank are quoted in the list, here the "Long name" and "Ölfass" patterns.
    const std::string word = std::string(name).find(' ') == std::string::npos
                                 ? std::string(name)
                                 : "\"" + std::string(name) + "\"";
    entries[name] = word + " description number " + std::to_string(i) + "\r\n";
    list += entries[name];
  }
  source_file("DESCRIPT.ION", list);

  ProcessOptions o = options({"--format=360", "-log:copy.log", "src/*", "a:"}, "disk%02d.img");
  const ProcessResult result = run_velm(o);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(occurrences(result.output, "Warning"), 0u) << result.output;
  EXPECT_NE(result.output.find("\nAll files copied.\n"), std::string::npos);

  // The placement is not fixed in advance but read from the log. each_placed_once therefore has to
  // hold as well: a file missing from the log would otherwise be missing from the expected images
  // too, and go unnoticed.
  const std::vector<std::vector<std::string>> logged = disks_in_log(log());
  ASSERT_GE(logged.size(), 4u) << log();
  EXPECT_TRUE(each_placed_once(logged, contents));
  const std::vector<Files> disks = expected_disks(logged, contents, entries);
  for (std::size_t d = 0; d < disks.size(); ++d) {
    EXPECT_TRUE(image_holds_exactly(path(numbered("disk%02d.img", d + 1)), disks[d]));
    // An image has the full size of its format however little is on it: 360 * 1024 = 368,640
    // bytes.
    EXPECT_EQ(std::filesystem::file_size(path(numbered("disk%02d.img", d + 1))), 360 * kb);
  }
  EXPECT_FALSE(exists(path(numbered("disk%02d.img", logged.size() + 1))));
}

// Every format of the table: a file of exactly the disk's free clusters
// fills the first image to the last byte, and minfo reads the geometry of
// the format from both images.
TEST_F(ImageSeries, EveryFormatOfTheTable) {
  struct Format {
    unsigned kb = 0;
    unsigned clusters = 0;
    unsigned cluster_sectors = 0;
    unsigned sectors_per_track = 0;
    unsigned heads = 0;
    unsigned cylinders = 0;
    unsigned root_entries = 0;
    unsigned sectors_per_fat = 0;
    std::string media;
  };
  // The clusters follow from the other columns. For 360 KB, 9 * 2 * 40 = 720 sectors less 1 boot
  // sector, 2 * 2 for the FATs and 112 * 32 / 512 = 7 for the root leave 708, which is 354
  // clusters of 2 sectors. Change a row only as a whole.
  const std::vector<Format> formats = {
      {160, 313, 1, 8, 1, 40, 64, 1, "0xfe"},     {180, 351, 1, 9, 1, 40, 64, 2, "0xfc"},
      {320, 315, 2, 8, 2, 40, 112, 1, "0xff"},    {360, 354, 2, 9, 2, 40, 112, 2, "0xfd"},
      {720, 713, 2, 9, 2, 80, 112, 3, "0xf9"},    {1200, 2371, 1, 15, 2, 80, 224, 7, "0xf9"},
      {1440, 2847, 1, 18, 2, 80, 224, 9, "0xf0"}, {2880, 2863, 2, 36, 2, 80, 240, 9, "0xf0"},
  };
  for (const Format& f : formats) {
    SCOPED_TRACE(std::to_string(f.kb) + " KB");
    // The formats share one scratch directory, so each gets its own directory for the images and
    // its own prefix for the sources.
    const std::string dir = "f" + std::to_string(f.kb);
    std::filesystem::create_directories(path(dir));
    // The braces widen clusters to size_t before the product is formed. For 360 KB it is 354 * 2 *
    // 512 = 362,496 bytes, so that not one cluster is left for the small file.
    const std::string full =
        patterned_bytes(std::size_t{f.clusters} * f.cluster_sectors * 512, f.kb);
    const std::string small = patterned_bytes(100, f.kb + 1);
    const std::string full_word = source_file(dir + "-FULL.BIN", full);
    const std::string small_word = source_file(dir + "-SMALL.TXT", small);

    ProcessOptions o = options({"--format=" + std::to_string(f.kb), full_word, small_word, "a:"},
                               dir + "/d%d.img");
    const ProcessResult result = run_velm(o);
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0) << result.output << result.errors;
    // Searched for as one unbroken stretch: the full file, a change of disk with 0 bytes unused
    // and 1 file remaining, then the small file on image 2.
    EXPECT_NE(result.output.find(copying(full_word) + next_disk(0, 1) +
                                 disk_image(2, dir + "/d2.img") + copying(small_word)),
              std::string::npos)
        << result.output;
    EXPECT_TRUE(image_holds_exactly(path(dir + "/d1.img"), {{dir + "-FULL.BIN", full}}));
    EXPECT_TRUE(image_holds_exactly(path(dir + "/d2.img"), {{dir + "-SMALL.TXT", small}}));
    for (const std::string image : {"/d1.img", "/d2.img"}) {
      SCOPED_TRACE(image);
      EXPECT_EQ(std::filesystem::file_size(path(dir + image)), f.kb * kb);
      // Not const, because operator[] may insert: a field minfo did not report reads as "" and
      // fails its comparison.
      std::map<std::string, std::string> info = minfo_fields(path(dir + image));
      EXPECT_EQ(info["sectors per track"], std::to_string(f.sectors_per_track));
      EXPECT_EQ(info["heads"], std::to_string(f.heads));
      EXPECT_EQ(info["cylinders"], std::to_string(f.cylinders));
      EXPECT_EQ(info["sector size"], "512 bytes");
      EXPECT_EQ(info["cluster size"], std::to_string(f.cluster_sectors) + " sectors");
      EXPECT_EQ(info["reserved (boot) sectors"], "1");
      EXPECT_EQ(info["fats"], "2");
      EXPECT_EQ(info["max available root directory slots"], std::to_string(f.root_entries));
      EXPECT_EQ(info["small size"], std::to_string(f.kb * 2) + " sectors");
      EXPECT_EQ(info["media descriptor byte"], f.media);
      EXPECT_EQ(info["sectors per fat"], std::to_string(f.sectors_per_fat));
      // The type field of the boot sector is eight characters wide, padded with blanks.
      EXPECT_EQ(info["disk type"], "FAT12   ");
    }
    EXPECT_FALSE(exists(path(dir + "/d3.img")));
  }
}

// A file larger than a blank disk of the format: the image made for it is
// removed and the run ends; the images before it stay as they are.
TEST_F(ImageSeries, FileTooLargeForTheFormatEndsTheSeries) {
  const std::string small = patterned_bytes(100, 1);
  source_file("SMALL.TXT", small);
  source_file("BIG.BIN", patterned_bytes(800 * kb, 2));
  const ProcessResult result = run_velm(
      options({"--format=720", "-log:copy.log", "src/SMALL.TXT", "src/BIG.BIN", "a:"}, "d%d.img"));
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 1);
  const std::uint64_t left = 713 * kb - kb;
  EXPECT_EQ(result.output, banner + creating_log("copy.log") + analyzing + hd_525 +
                               split_hint(720) + start(2) + disk_image(1, "d1.img") +
                               copying("src/SMALL.TXT") + next_disk(left, 1) +
                               disk_image(2, "d2.img") + fits_on_no("src/BIG.BIN", 720) +
                               summary_after_unloaded(left, 0, 1));
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(log(), log_disk(1) + "SMALL.TXT\n");
  EXPECT_TRUE(image_holds_exactly(path("d1.img"), {{"SMALL.TXT", small}}));
  EXPECT_FALSE(exists(path("d2.img")));
}

// A file in the place of the second image that is no image: the run ends
// there and leaves the file alone.
TEST_F(ImageSeries, SeriesImageThatIsNotReadyEndsTheRun) {
  const std::string first = patterned_bytes(1'000'000, 1);
  source_file("A.BIN", first);
  // A.BIN leaves 893 clusters and B.BIN needs 1954, which forces the run on to d2.img.
  source_file("B.BIN", patterned_bytes(1'000'000, 2));
  const std::string text = "not a floppy image\n";
  // Must be there before the run, or the program would make a blank d2.img itself.
  scratch.write("d2.img", text);
  const ProcessResult result =
      run_velm(options({"-log:copy.log", "src/A.BIN", "src/B.BIN", "a:"}, "d%d.img"));
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 1);
  // 1,000,448 is A.BIN rounded up to 1954 whole clusters, which leaves 457,216 bytes.
  const std::uint64_t left = 2847 * 512 - 1'000'448;
  EXPECT_EQ(result.output, banner + creating_log("copy.log") + analyzing + hd_525 + start(2) +
                               disk_image(1, "d1.img") + copying("src/A.BIN") + next_disk(left, 1) +
                               disk_image(2, "d2.img") + not_ready("d2.img", EINVAL) +
                               summary_after_unloaded(left, 0, 1));
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(log(), log_disk(1) + "A.BIN\n");
  EXPECT_TRUE(image_holds_exactly(path("d1.img"), {{"A.BIN", first}}));
  EXPECT_EQ(file_text(path("d2.img")), text);
  EXPECT_FALSE(exists(path("d3.img")));
}

// The root of a 1.44 MB disk holds 224 entries: the files past them go onto
// the next image, none fails.
TEST_F(ImageSeries, FullRootDirectoryGoesOnToTheNextImage) {
  // Names in capitals of the 8.3 form take one root entry each, and the contents, 17 bytes at
  // most, one cluster each. 300 of 2847 clusters are no limit, so only the root can fill up.
  for (int i = 1; i <= 300; ++i) {
    const std::string name = numbered("F%03d.TXT", static_cast<std::size_t>(i));
    contents[name] = "file number " + std::to_string(i) + "\n";
    source_file(name, contents[name]);
  }
  const ProcessResult result = run_velm(options({"-log:copy.log", "src/*", "a:"}, "d%d.img"));
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(occurrences(result.output, "Copy Failed"), 0u);
  EXPECT_NE(result.output.find("\nAll files copied.\n"), std::string::npos);
  const std::vector<std::vector<std::string>> logged = disks_in_log(log());
  ASSERT_EQ(logged.size(), 2u) << log();
  // Exactly 224, since there is no DESCRIPT.ION here to take an entry of its own; the other 76
  // files go onto the second image.
  EXPECT_EQ(logged[0].size(), 224u);
  EXPECT_TRUE(each_placed_once(logged, contents));
  const std::vector<Files> disks = expected_disks(logged, contents, {});
  EXPECT_TRUE(image_holds_exactly(path("d1.img"), disks[0]));
  EXPECT_TRUE(image_holds_exactly(path("d2.img"), disks[1]));
  EXPECT_FALSE(exists(path("d3.img")));
}

// A file whose long name finds no room in a full root waits for the next
// image, and its entry, already appended, is taken back from this one.
TEST_F(ImageSeries, FullRootOfLongNamesTakesTheRefusedEntryBack) {
  write_long_names_with_entries();
  const ProcessResult result = run_velm(options({"-log:copy.log", "src/*", "a:"}, "d%d.img"));
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(occurrences(result.output, "Copy Failed"), 0u);
  // The refusal this test is about did happen.
  EXPECT_NE(result.output.find("Warning: No room for src/Long file name number "),
            std::string::npos);
  const std::vector<std::vector<std::string>> logged = disks_in_log(log());
  ASSERT_GE(logged.size(), 3u) << log();
  EXPECT_TRUE(each_placed_once(logged, contents));
  // The expected list of an image has entries only for files logged on it, so an entry left behind
  // by a refused file would show as a difference in DESCRIPT.ION.
  const std::vector<Files> disks = expected_disks(logged, contents, entries);
  for (std::size_t d = 0; d < disks.size(); ++d) {
    EXPECT_TRUE(image_holds_exactly(path(numbered("d%d.img", d + 1)), disks[d]));
  }
  EXPECT_FALSE(exists(path(numbered("d%d.img", disks.size() + 1))));
}

// The dry run plans on blank floppies of the format what the series then
// does: the same log and the same unused figures.
TEST_F(ImageSeries, DryRunPlansWhatTheSeriesDoes) {
  write_long_names_with_entries();
  for (int i = 0; i < 40; ++i) {
    const std::string name = numbered("BIG%02d.BIN", static_cast<std::size_t>(i));
    // The remainder keeps each file under 400,000 bytes, so it fits on a blank 720 KB disk
    // (730,112). The sizes wrap round: file 20 gets 400,220 % 400,000 = 220 bytes, and file 0 is
    // empty.
    source_file(name, patterned_bytes(static_cast<std::size_t>(i) * 20011 % 400'000, 5000 + i));
  }
  // The dry run has to come first: after the real run d1.img exists, and its absence could no
  // longer show that planning writes no image.
  ProcessResult planned =
      run_velm(options({"--format=720", "--dry-run", "-log:plan.log", "src/*", "a:"}, "d%d.img"));
  ASSERT_FALSE(planned.timed_out);
  EXPECT_EQ(planned.exit_code, 0);
  EXPECT_FALSE(exists(path("d1.img")));
  ProcessResult written =
      run_velm(options({"--format=720", "-log:copy.log", "src/*", "a:"}, "d%d.img"));
  ASSERT_FALSE(written.timed_out);
  EXPECT_EQ(written.exit_code, 0);
  // The two runs write logs of different names, so that both are still there to be compared byte
  // for byte.
  EXPECT_EQ(file_text(path("plan.log")), log());
  // The console texts differ at least in the log they name, so they are compared through what
  // mask_unused_figures returns. It also changes the text it is given, which is why neither result
  // is const.
  EXPECT_EQ(mask_unused_figures(planned.output), mask_unused_figures(written.output));
  const std::size_t disks = disks_in_log(log()).size();
  EXPECT_NE(planned.output.find("\nDisks needed: " + std::to_string(disks) + "\n"),
            std::string::npos);
  // The last planned image exists and the one after it does not, which ties the number of disks in
  // the plan to the files really written.
  EXPECT_TRUE(exists(path(numbered("d%d.img", disks))));
  EXPECT_FALSE(exists(path(numbered("d%d.img", disks + 1))));
}

}  // namespace
}  // namespace velm::e2e
