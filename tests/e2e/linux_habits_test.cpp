// The command line as people who use mtools, fpart, tar and rsync type it:
// short options, values after a blank, unknown dash words, a quiet run, a
// drive nobody set, and the warnings about sizes and labels. The built
// program onto numbered series of images judged by fsck.fat and mtools.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/image_run.h"
#include "e2e/run_output.h"
#include "e2e/velm_process.h"

namespace velm::e2e {
namespace {

namespace fs = std::filesystem;
using fat::testing::check_image;

class LinuxHabits : public ImageRun {
 protected:
  void SetUp() override {
    ImageRun::SetUp();
    fs::create_directories(source + "/sub");
    source_file("a.txt", patterned_bytes(600'000, 1));
    source_file("b.txt", patterned_bytes(500'000, 2));
    source_file("sub/c.txt", patterned_bytes(400'000, 3));
  }
  // What the program makes in the scratch directory, the sources apart.
  std::vector<std::string> made() const {
    std::vector<std::string> names = names_in(scratch.path());
    std::erase(names, "src");
    return names;
  }
};

// -n is a dry run, alone or among other letters; it writes nothing.
TEST_F(LinuxHabits, ShortDryRunWritesNothing) {
  for (const std::vector<std::string>& words : {std::vector<std::string>{"-r", "-n", "src", "a:"},
                                                {"-rn", "src", "a:"},
                                                {"-nr", "--", "src", "a:"}}) {
    SCOPED_TRACE(words[0]);
    const ProcessResult plan = run(words, "d%02d.img");
    EXPECT_EQ(plan.exit_code, 0) << plan.output << plan.errors;
    EXPECT_NE(plan.output.find("\nDisks needed: 2\n"), std::string::npos) << plan.output;
    EXPECT_TRUE(made().empty());
  }
}

// A dash word that is none of velm's options and names no file is an
// option error before anything is made; one that names a file is a path
// word.
TEST_F(LinuxHabits, UnknownDashWords) {
  struct Case {
    std::vector<std::string> words;
    std::string word;  // the one reported
  };
  const std::vector<Case> cases = {
      {{"-v", "-r", "src", "a:"}, "-v"},
      {{"-V", "src/a.txt", "a:"}, "-V"},
      {{"-rx", "src", "a:"}, "-rx"},
      {{"-LOG:x.txt", "src/a.txt", "a:"}, "-LOG:x.txt"},
      {{"-log:copy.log", "src/a.txt", "-x", "a:"}, "-x"},
      {{"src/a.txt", "--dry-rn", "a:"}, "--dry-rn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const ProcessResult result = run(c.words, "d%02d.img");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "velm: unknown option '" + c.word + "' (see velm --help)\n");
    EXPECT_TRUE(made().empty());
  }
  scratch.write("-notes.txt", "a file whose name begins with a dash");
  const ProcessResult named = run({"-notes.txt", "src/b.txt", "a:"}, "d%02d.img");
  EXPECT_EQ(named.exit_code, 0) << named.output << named.errors;
  EXPECT_TRUE(
      image_holds_exactly(path("d01.img"), {{"-notes.txt", "a file whose name begins with a dash"},
                                            {"b.txt", patterned_bytes(500'000, 2)}}));
}

// A value after a blank, as GNU tools take it, does what the '=' form does.
TEST_F(LinuxHabits, ValuesAfterABlank) {
  scratch.write("list.txt", "src/a.txt\nsrc/b.txt\n");
  const ProcessResult blank = run({"--format", "720", "--label", "SET %d", "--lists", "p%d.txt",
                                   "--files-from", "list.txt", "-log:blank.log", "a:"},
                                  "blank%d.img");
  ASSERT_EQ(blank.exit_code, 0) << blank.output << blank.errors;
  const ProcessResult equals = run({"--format=720", "--label=SET %d", "--lists=q%d.txt",
                                    "--files-from=list.txt", "-log:equals.log", "a:"},
                                   "equals%d.img");
  ASSERT_EQ(equals.exit_code, 0) << equals.output << equals.errors;
  EXPECT_EQ(file_text(path("blank.log")), file_text(path("equals.log")));
  ASSERT_EQ(images("blank%d.img").size(), 2u);
  for (int disk = 1; disk <= 2; ++disk) {
    const std::string image = path(numbered("blank%d.img", disk));
    EXPECT_EQ(fs::file_size(image), 720u * 1024);
    EXPECT_EQ(check_image(image).exit_code, 0);
    EXPECT_EQ(minfo_fields(image)["disk label"], "SET " + std::to_string(disk) + "      ");
    EXPECT_EQ(file_text(path(numbered("p%d.txt", disk))),
              file_text(path(numbered("q%d.txt", disk))));
  }
  const ProcessResult missing = run({"-n", "--lists"}, "d%02d.img");
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.errors, "velm: option '--lists' needs a value (see velm --help)\n");
}

// -q prints the warnings, one line per disk and the totals; the log and
// the lists are those of a run without it.
TEST_F(LinuxHabits, QuietRun) {
  const auto totals = [](const std::string& output, const std::string& from) {
    const std::size_t at = output.find(from);
    return at == std::string::npos ? std::string("<none>") : output.substr(at);
  };
  const std::string advice =
      "\nYou need at least a DD 3.5 disk, because a file bigger than 360 kb has been detected\n";
  const ProcessResult quiet =
      run({"-rq", "--lists", "q%d.txt", "-log:quiet.log", "src", "srcc", "a:"}, "q%02d.img");
  const ProcessResult loud =
      run({"-r", "--lists", "l%d.txt", "-log:loud.log", "src", "srcc", "a:"}, "l%02d.img");
  EXPECT_EQ(quiet.exit_code, 1);  // srcc names no file
  EXPECT_EQ(loud.exit_code, 1);
  EXPECT_EQ(quiet.errors, "");
  EXPECT_EQ(quiet.output, "Warning: srcc not found.\n" + advice +
                              "Disk 1: 2 file(s), 1100000 bytes used, image q01.img\n"
                              "Disk 2: 1 file(s), 400000 bytes used, image q02.img\n" +
                              totals(loud.output, "\nAll files copied.\n"));
  EXPECT_EQ(file_text(path("quiet.log")), file_text(path("loud.log")));
  EXPECT_EQ(file_text(path("q1.txt")), file_text(path("l1.txt")));
  EXPECT_EQ(file_text(path("q2.txt")), file_text(path("l2.txt")));

  const ProcessResult plan = run({"-nq", "src/a.txt", "src/b.txt", "a:"}, "d%02d.img");
  const ProcessResult loud_plan = run({"-n", "src/a.txt", "src/b.txt", "a:"}, "d%02d.img");
  EXPECT_EQ(plan.exit_code, 0);
  EXPECT_EQ(plan.output, advice + "Disk 1: 2 file(s), 1100000 bytes used\n" +
                             totals(loud_plan.output, "\nAll files would be copied.\n"));
}

// Without VELM_DRIVE_A, when /dev/fd0 does not exist: after the first
// not-ready line, once, how to name a drive.
TEST_F(LinuxHabits, HintWhenNoDriveIsSet) {
  if (fs::exists("/dev/fd0")) {
    GTEST_SKIP() << "/dev/fd0 exists here";
  }
  ProcessOptions unset = options({"src/a.txt", "a:"}, "", "kk\x1b");
  unset.env.erase("VELM_DRIVE_A");
  const ProcessResult result = run_velm(unset);
  EXPECT_EQ(result.exit_code, 1);
  const std::string not_ready = "Warning: Drive A: not ready (/dev/fd0). Error:2\n";
  const std::string hint =
      "Note: VELM_DRIVE_A is not set, and /dev/fd0 does not exist.\n"
      "VELM_DRIVE_A names the drive: an image (VELM_DRIVE_A=disk.img), a numbered\n"
      "series of images (VELM_DRIVE_A='disk%02d.img'), a folder or a device;\n"
      "see \"Floppy images\" in the README, or DRIVES in man velm.\n";
  EXPECT_NE(result.output.find(prompt_a + not_ready + hint + prompt_a + not_ready + prompt_a),
            std::string::npos)
      << result.output;
  EXPECT_EQ(occurrences(result.output, "Note: "), 1u);
  // A drive that is set but missing is no such case.
  const ProcessResult set = run_velm(options({"src/a.txt", "a:"}, path("nothing"), "k\x1b"));
  EXPECT_EQ(occurrences(set.output, "Note: "), 0u) << set.output;
  EXPECT_EQ(occurrences(set.output, "not ready"), 1u) << set.output;
}

// The advice on sizes: with --split, not for a file it cuts; without, the
// option that would cut a file larger than the run's disks.
TEST_F(LinuxHabits, OversizeWarningAndSplit) {
  source_file("big.bin", patterned_bytes(1'000'000, 4));
  const std::string advice =
      "\nYou need at least an HD 5.25 disk, because a file bigger than 720 kb has been "
      "detected\n";
  const std::string hint =
      "Use --split to cut a file larger than a 720 KB disk into pieces (with --dry-run or a "
      "numbered image series)\n";
  const ProcessResult whole = run({"-n", "--format", "720", "src/big.bin", "a:"}, "d%02d.img");
  EXPECT_NE(whole.output.find(advice + hint + "Starting copy"), std::string::npos) << whole.output;
  const ProcessResult cut =
      run({"-n", "--split", "--format", "720", "src/big.bin", "a:"}, "d%02d.img");
  EXPECT_EQ(cut.exit_code, 0);
  EXPECT_EQ(cut.output.find("You need"), std::string::npos) << cut.output;
  EXPECT_EQ(cut.output.find("--split"), std::string::npos) << cut.output;
  // The disks of the run's format hold it: no option to name.
  const ProcessResult fits = run({"-n", "src/big.bin", "a:"}, "d%02d.img");
  EXPECT_NE(fits.output.find(advice + "Starting copy"), std::string::npos) << fits.output;
}

// --label names the images velm makes; an image that was there keeps its
// label, said once.
TEST_F(LinuxHabits, LabelWithImagesThatExist) {
  ASSERT_EQ(run({"src/a.txt", "a:"}, "d%02d.img").exit_code, 0);
  ASSERT_EQ(run({"--format=720", "src/b.txt", "a:"}, "e%02d.img").exit_code, 0);
  fs::rename(path("e01.img"), path("d02.img"));
  const ProcessResult labelled =
      run({"--label", "NEW %d", "-r", "src", "src/a.txt", "a:"}, "d%02d.img");
  EXPECT_EQ(labelled.exit_code, 0) << labelled.output;
  EXPECT_EQ(occurrences(labelled.output,
                        "Warning: d01.img was there before and keeps its label: --label labels "
                        "the images velm makes.\n"),
            1u)
      << labelled.output;
  EXPECT_EQ(occurrences(labelled.output, "keeps its label"), 1u);
  const std::vector<std::string> disks = images("d%02d.img");
  ASSERT_GE(disks.size(), 3u);
  EXPECT_EQ(minfo_fields(disks[0])["disk label"], "NO NAME    ");
  EXPECT_EQ(minfo_fields(disks[2])["disk label"], "NEW 3      ");
}

}  // namespace
}  // namespace velm::e2e
