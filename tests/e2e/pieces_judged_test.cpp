// Files larger than a disk in pieces (--split), and volume labels (--label),
// onto numbered series of images judged by fsck.fat and mtools.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/image_run.h"
#include "e2e/velm_process.h"

namespace velm::e2e {
namespace {

namespace fs = std::filesystem;
using fat::testing::check_image;
using fat::testing::run_tool;

class Pieces : public ImageRun {
 protected:
  // Every file of the images, copied out by mcopy into one directory.
  std::string restore(const std::vector<std::string>& disks, const std::string& into) {
    const std::string out = path(into);
    fs::create_directories(out);
    for (const std::string& disk : disks) {
      const auto copied = run_tool("mcopy", {"-s", "-n", "-m", "-i", disk, "::*", out});
      EXPECT_EQ(copied.exit_code, 0) << disk << ": " << copied.errors;
    }
    return out;
  }
};

// A file of the set named like a piece: the file it would be a piece of is
// not cut (named, and left whole, too large: the run fails), the other one
// is copied as the file it is, once, and the restore gives it back.
TEST_F(Pieces, AFileNamedLikeAPieceIsNeverMetByOne) {
  const std::string own = patterned_bytes(10'000, 7);
  source_file("BIG.BIN", patterned_bytes(3'000'000, 8));
  source_file("BIG.BIN.001", own);
  const ProcessResult series =
      run({"--split", "-log:copy.log", "src/BIG.BIN", "src/BIG.BIN.001", "a:"}, "disk%02d.img");
  EXPECT_EQ(series.exit_code, 1) << series.output << series.errors;
  EXPECT_NE(series.output.find("Warning: src/BIG.BIN is not cut into pieces: src/BIG.BIN.001 "
                               "has the name of one of them.\n"),
            std::string::npos)
      << series.output;
  const std::vector<std::vector<std::string>> logged = disks_in_log(log());
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0], std::vector<std::string>{"BIG.BIN.001"});
  const std::vector<std::string> disks = images("disk%02d.img");
  for (const std::string& disk : disks) {
    const auto fsck = check_image(disk);
    EXPECT_EQ(fsck.exit_code, 0) << disk << fsck.output;
  }
  const std::string out = restore(disks, "out");
  EXPECT_EQ(file_text(out + "/BIG.BIN.001"), own);
  EXPECT_FALSE(fs::exists(out + "/BIG.BIN.002"));
}

// The pieces of a file too large for any disk of the format, joined as cat
// joins them, are the file byte for byte.
TEST_F(Pieces, EveryFormatGivesTheFileBackFromItsPieces) {
  for (const unsigned kb : {160u, 180u, 320u, 360u, 720u, 1200u, 1440u, 2880u}) {
    SCOPED_TRACE(kb);
    const std::string folder = "f" + std::to_string(kb);
    fs::create_directories(path(folder));
    const std::string data = patterned_bytes(kb * 1024 * 5 / 2, kb);
    scratch.write(folder + "/whole.bin", data);
    const std::string pattern = folder + "-%02d.img";
    const ProcessResult series = run({"--split", "--format=" + std::to_string(kb),
                                      "-log:" + folder + ".log", folder + "/whole.bin", "a:"},
                                     pattern);
    ASSERT_EQ(series.exit_code, 0) << series.output << series.errors;
    const std::vector<std::string> disks = images(pattern);
    ASSERT_EQ(disks.size(), 3u);
    for (const std::string& disk : disks) {
      const auto fsck = check_image(disk);
      EXPECT_EQ(fsck.exit_code, 0) << disk << fsck.output;
    }
    const std::string out = restore(disks, folder + "-out");
    std::string joined;
    for (std::size_t piece = 1; fs::exists(out + numbered("/whole.bin.%03d", piece)); ++piece) {
      joined += file_text(out + numbered("/whole.bin.%03d", piece));
    }
    EXPECT_EQ(joined.size(), data.size());
    EXPECT_TRUE(joined == data);
  }
}

// Two files larger than a disk and small ones: the last pieces share disks
// with the small files, and the plan's log is the series' log.
TEST_F(Pieces, LastPiecesShareDisksAndThePlanIsTheSeries) {
  fs::create_directories(path("set"));
  scratch.write("set/first.bin", patterned_bytes(2'000'000, 1));
  scratch.write("set/second.bin", patterned_bytes(1'600'000, 2));
  for (std::size_t i = 0; i < 6; ++i) {
    scratch.write(numbered("set/small%d.txt", i), patterned_bytes(40'000 + i * 1'000, 10 + i));
  }
  scratch.write("set/DESCRIPT.ION", "first.bin the first big file\r\nsmall0.txt a small one\r\n");
  const ProcessResult plan =
      run({"--dry-run", "--split", "-r", "-log:plan.log", "set", "a:"}, "disk%02d.img");
  ASSERT_EQ(plan.exit_code, 0) << plan.output << plan.errors;
  const ProcessResult series =
      run({"--split", "-r", "-log:disks.log", "set", "a:"}, "disk%02d.img");
  ASSERT_EQ(series.exit_code, 0) << series.output << series.errors;
  EXPECT_EQ(file_text(path("plan.log")), file_text(path("disks.log")));
  const std::vector<std::vector<std::string>> logged = disks_in_log(file_text(path("disks.log")));
  // 3.6 MB of big files fill two disks whole and share a third with the small ones.
  ASSERT_EQ(logged.size(), 3u);
  EXPECT_EQ(logged[0].size(), 1u);
  EXPECT_EQ(logged[1].size(), 1u);
  EXPECT_GE(logged[2].size(), 3u);
  const std::string out = restore(images("disk%02d.img"), "out");
  EXPECT_EQ(file_text(out + "/set/first.bin.001") + file_text(out + "/set/first.bin.002"),
            patterned_bytes(2'000'000, 1));
  EXPECT_EQ(file_text(out + "/set/second.bin.001") + file_text(out + "/set/second.bin.002"),
            patterned_bytes(1'600'000, 2));
  // The first piece keeps the file's line under its own name.
  std::string lists;
  for (const std::string& disk : images("disk%02d.img")) {
    lists += run_tool("mtype", {"-i", disk, "::set/DESCRIPT.ION"}).output;
  }
  EXPECT_NE(lists.find("first.bin.001 the first big file"), std::string::npos) << lists;
}

// A folder with its own line in its parent's list: every disk that makes the
// folder makes that list too, a cluster the pieces and the rule count, so no
// piece fails for want of it, the plan is the series, and each disk's list
// names the folder.
TEST_F(Pieces, AFolderWithItsOwnLineMakesItsParentsListOnEveryDisk) {
  for (const unsigned kb : {360u, 720u}) {
    SCOPED_TRACE(kb);
    const std::string set = "set" + std::to_string(kb);
    fs::create_directories(path(set + "/d"));
    scratch.write(set + "/DESCRIPT.ION", "d A folder\r\n");
    const std::string data = patterned_bytes(3'000'000, kb);
    scratch.write(set + "/d/big.bin", data);
    const std::string format = "--format=" + std::to_string(kb);
    const std::string pattern = set + "-%02d.img";
    const ProcessResult plan = run(
        {"--dry-run", format, "-r", "--split", "-log:" + set + "-plan.log", set, "a:"}, pattern);
    ASSERT_EQ(plan.exit_code, 0) << plan.output << plan.errors;
    const ProcessResult series =
        run({format, "-r", "--split", "-log:" + set + ".log", set, "a:"}, pattern);
    ASSERT_EQ(series.exit_code, 0) << series.output << series.errors;
    EXPECT_EQ(series.output.find("Copy Failed"), std::string::npos) << series.output;
    EXPECT_EQ(file_text(path(set + "-plan.log")), file_text(path(set + ".log")));
    const std::vector<std::string> disks = images(pattern);
    ASSERT_FALSE(disks.empty());
    for (const std::string& disk : disks) {
      const auto fsck = check_image(disk);
      EXPECT_EQ(fsck.exit_code, 0) << disk << fsck.output;
      EXPECT_EQ(run_tool("mtype", {"-i", disk, "::" + set + "/DESCRIPT.ION"}).output,
                "d A folder\r\n")
          << disk;
    }
    const std::string out = restore(disks, set + "-out");
    const std::string pieces = out + "/" + set + "/d/big.bin";
    std::string joined;
    for (std::size_t piece = 1; fs::exists(pieces + numbered(".%03d", piece)); ++piece) {
      joined += file_text(pieces + numbered(".%03d", piece));
    }
    EXPECT_TRUE(joined == data);
  }
}

// Without --split, the file that fills a 720 KB disk to its last cluster with
// its folders and the list of the folder's line is copied; one cluster more
// fits on no disk, and says so before any disk is written.
TEST_F(Pieces, AFolderLineCountsWhereAFileFillsTheDisk) {
  struct Case {
    std::int64_t kb;
    int exit_code;
  };
  for (const Case c : {Case{.kb = 710, .exit_code = 0}, Case{.kb = 711, .exit_code = 1}}) {
    SCOPED_TRACE(c.kb);
    const std::string set = "set" + std::to_string(c.kb);
    fs::create_directories(path(set + "/d"));
    scratch.write(set + "/DESCRIPT.ION", "d A folder\r\n");
    scratch.write(set + "/d/big.bin", patterned_bytes(c.kb * 1024, 3));
    const std::string pattern = set + "-%02d.img";
    const ProcessResult series = run({"--format=720", "-r", set, "a:"}, pattern);
    EXPECT_EQ(series.exit_code, c.exit_code) << series.output << series.errors;
    EXPECT_EQ(series.output.find("Copy Failed"), std::string::npos) << series.output;
    for (const std::string& disk : images(pattern)) {
      const auto fsck = check_image(disk);
      EXPECT_EQ(fsck.exit_code, 0) << disk << fsck.output;
      EXPECT_EQ(run_tool("mcopy", {"-n", "-i", disk, "::" + set + "/d/big.bin", path(set + ".out")})
                        .exit_code == 0,
                c.exit_code == 0)
          << disk;
    }
  }
}

// Each new image gets its label, in the boot sector and as the root's label
// entry, as minfo and mdir read them.
TEST_F(Pieces, LabelsOfNewImages) {
  fs::create_directories(path("labelled"));
  for (std::size_t i = 0; i < 3; ++i) {
    scratch.write(numbered("labelled/part%d.bin", i), patterned_bytes(900'000, 20 + i));
  }
  const ProcessResult series = run(
      {"--label=Backup %d", "labelled/part0.bin", "labelled/part1.bin", "labelled/part2.bin", "a:"},
      "disk%02d.img");
  ASSERT_EQ(series.exit_code, 0) << series.output << series.errors;
  const std::vector<std::string> disks = images("disk%02d.img");
  ASSERT_EQ(disks.size(), 3u);
  for (std::size_t i = 0; i < disks.size(); ++i) {
    SCOPED_TRACE(disks[i]);
    const std::string label = "BACKUP " + std::to_string(i + 1);
    EXPECT_EQ(minfo_fields(disks[i])["disk label"], label + std::string(11 - label.size(), ' '));
    const auto listing = run_tool("mdir", {"-i", disks[i], "::"});
    EXPECT_NE(listing.output.find("Volume in drive : is " + label), std::string::npos)
        << listing.output;
    EXPECT_EQ(check_image(disks[i]).exit_code, 0);
  }
  const ProcessResult refused = run({"--label=much too long %d", "x", "a:"}, "disk%02d.img");
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.errors.find("bad volume label"), std::string::npos) << refused.errors;
  EXPECT_EQ(refused.output, "");
}

// Past disk 999 a label with %d no longer fits in FAT's 11 bytes: those
// images are made without one, each named once in a warning, and the dry
// run plans them so (no root entry paid for a label), disk for disk. Empty
// files fill a 160 KB disk by its 64 root entries, 63 beside a label.
TEST_F(Pieces, LabelsPastDisk999AsPlannedAsWritten) {
  constexpr std::size_t labelled_disks = 999;
  constexpr std::size_t unlabelled_disks = 20;
  constexpr std::size_t files = labelled_disks * 63 + unlabelled_disks * 64;
  fs::create_directories(source);
  for (std::size_t i = 0; i < files; ++i) {
    std::FILE* made = std::fopen(numbered((source + "/F%05d.TXT").c_str(), i).c_str(), "w");
    ASSERT_NE(made, nullptr);
    std::fclose(made);
  }
  fs::create_directories(path("series"));
  const std::vector<std::string> words = {"--format=160", "--label=ABCDEFGH%d", "-log:copy.log",
                                          "src/*", "a:"};
  std::vector<std::string> dry = words;
  dry.insert(dry.begin(), "--dry-run");
  const ProcessResult planned = run(dry, "series/d%04d.img");
  ASSERT_FALSE(planned.timed_out);
  const std::string plan = log();
  fs::remove(path("copy.log"));
  const ProcessResult written = run(words, "series/d%04d.img");
  ASSERT_FALSE(written.timed_out);

  // A disk that misses the label it was to get fails the run.
  EXPECT_EQ(planned.exit_code, 1) << planned.errors;
  EXPECT_EQ(written.exit_code, 1) << written.errors;
  // Disk for disk: the logs are too long to be compared as one text in a failure message.
  const std::size_t disks = labelled_disks + unlabelled_disks;
  const std::vector<std::vector<std::string>> logged = disks_in_log(log());
  const std::vector<std::vector<std::string>> plans = disks_in_log(plan);
  EXPECT_EQ(plans.size(), logged.size());
  ASSERT_EQ(logged.size(), disks);
  for (std::size_t disk = 1; disk <= disks; ++disk) {
    ASSERT_EQ(logged[disk - 1].size(), disk <= labelled_disks ? 63u : 64u) << disk;
    ASSERT_TRUE(disk <= plans.size() && plans[disk - 1] == logged[disk - 1])
        << "the plan differs from the series at disk " << disk;
  }
  EXPECT_TRUE(plan == log());
  EXPECT_NE(planned.output.find("\nDisks needed: " + std::to_string(disks) + "\n"),
            std::string::npos);
  for (const ProcessResult* result : {&planned, &written}) {
    EXPECT_EQ(occurrences(result->output, "Warning: No volume label"), unlabelled_disks);
    for (std::size_t disk = labelled_disks + 1; disk <= disks; ++disk) {
      const std::string number = std::to_string(disk);
      EXPECT_EQ(
          occurrences(result->output, "Warning: No volume label on disk " + number + ": ABCDEFGH" +
                                          number + " is longer than 11 bytes.\n"),
          1u)
          << number;
    }
  }
  EXPECT_EQ(images("series/d%04d.img").size(), disks);
  for (const std::size_t disk : {std::size_t{1}, labelled_disks, labelled_disks + 1, disks}) {
    SCOPED_TRACE(disk);
    const std::string image = path(numbered("series/d%04d.img", disk));
    const std::string label = disk <= labelled_disks ? "ABCDEFGH" + std::to_string(disk) : "";
    const auto listing = run_tool("mdir", {"-i", image, "::"});
    if (label.empty()) {
      EXPECT_NE(listing.output.find("Volume in drive : has no label"), std::string::npos)
          << listing.output;
    } else {
      EXPECT_NE(listing.output.find("Volume in drive : is " + label), std::string::npos)
          << listing.output;
    }
    EXPECT_EQ(check_image(image).exit_code, 0);
  }
}

}  // namespace
}  // namespace velm::e2e
