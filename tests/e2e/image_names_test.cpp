// File names on the images the built program writes: the names FAT holds
// come back as they were spelt, two spellings of one FAT name never share a
// disk, and a name FAT cannot hold fails its copy and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "e2e/image_run.h"
#include "e2e/run_output.h"
#include "e2e/series_checks.h"
#include "e2e/velm_process.h"

namespace velm::e2e {
namespace {

using namespace expected;

class ImageNames : public ImageRun {};

// No name here has a character outside the BMP: mdir shows one as "__".
TEST_F(ImageNames, LongLowerMixedAndNonAsciiNamesComeBackAsSpelt) {
  const std::vector<std::string> names = {
      "SHORT.TXT",
      "lower.txt",
      "MixedCase.Txt",
      "A long file name with blanks.text",
      "name.with.many.dots.tar.gz",
      "Ärger über Öl.txt",
      "naïve café.md",
      "日本語のファイル.txt",
      "[brackets] and {braces}.txt",
      std::string(251, 'n') + ".txt",  // 255 characters, the longest name Linux holds
  };
  Files files;
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    files[names[i]] = patterned_bytes(100 + i * 700, static_cast<unsigned>(i));
    source_file(names[i], files[names[i]]);
  }
  list += "\"A long file name with blanks.text\" has blanks\r\n";
  list += "\"Ärger über Öl.txt\" umlauts\r\n";
  list += "lower.txt all small\r\n";
  source_file("DESCRIPT.ION", list);

  const ProcessResult result = run_velm(options({"-log:copy.log", "src/*", "a:"}, "d%d.img"));
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(result.errors, "");
  const std::vector<std::vector<std::string>> logged = disks_in_log(log());
  ASSERT_EQ(logged.size(), 1u) << log();
  EXPECT_EQ(std::set<std::string>(logged[0].begin(), logged[0].end()),
            std::set<std::string>(names.begin(), names.end()));
  // The entries in the order the files went on: the largest first.
  Files expected = files;
  expected["DESCRIPT.ION"] =
      "\"Ärger über Öl.txt\" umlauts\r\n"
      "\"A long file name with blanks.text\" has blanks\r\n"
      "lower.txt all small\r\n";
  EXPECT_TRUE(image_holds_exactly(path("d1.img"), expected));
}

// An 8.3 name in small letters gets a long name beside its short entry in
// capitals (never only case bits, which readers that follow the published
// layout alone do not know), so a root of 224 entries takes 112 of them; the
// plan counts what the series writes.
TEST_F(ImageNames, SmallLettersIn83NamesTakeALongName) {
  Files files;
  for (std::size_t i = 1; i <= 150; ++i) {
    const std::string name = numbered("f%03d.txt", i);
    files[name] = patterned_bytes(100, static_cast<unsigned>(i));
    source_file(name, files[name]);
  }
  files["UPPER.TXT"] = "one short entry";
  source_file("UPPER.TXT", files["UPPER.TXT"]);
  const ProcessResult plan =
      run_velm(options({"--dry-run", "-log:plan.log", "src/*", "a:"}, "d%d.img"));
  ASSERT_EQ(plan.exit_code, 0) << plan.output << plan.errors;
  EXPECT_NE(plan.output.find("\nDisks needed: 2\n"), std::string::npos) << plan.output;
  const ProcessResult result = run_velm(options({"-log:copy.log", "src/*", "a:"}, "d%d.img"));
  ASSERT_EQ(result.exit_code, 0) << result.output << result.errors;
  EXPECT_EQ(file_text(path("plan.log")), log());
  const std::vector<std::vector<std::string>> logged = disks_in_log(log());
  ASSERT_EQ(logged.size(), 2u) << log();
  // UPPER.TXT, one entry, and 111 names of two: 223 of the 224.
  EXPECT_EQ(logged[0].size(), 112u);
  const std::vector<Files> disks = expected_disks(logged, files);
  for (std::size_t d = 0; d < logged.size(); ++d) {
    const std::string image = path("d" + std::to_string(d + 1) + ".img");
    EXPECT_TRUE(image_holds_exactly(image, disks[d]));
    // mdir shows the short name, then the long one: F001     TXT ... f001.txt.
    const std::string listing = fat::testing::run_tool("mdir", {"-i", image, "::"}).output;
    for (const std::string& name : logged[d]) {
      if (name == "UPPER.TXT") {
        continue;
      }
      std::string short_name = name.substr(0, 4) + "     TXT";
      std::transform(short_name.begin(), short_name.end(), short_name.begin(),
                     [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
      EXPECT_TRUE(std::regex_search(
          listing, std::regex("\n" + short_name + " .* " + name.substr(0, 4) + "\\.txt\n")))
          << name << " in\n"
          << listing;
    }
  }
}

// über.txt and ÜBER.TXT, readme.txt and README.TXT: on one FAT disk the
// second of each pair would replace the first.
TEST_F(ImageNames, TwoSpellingsOfOneFatNameGoOntoDifferentDisks) {
  const std::vector<std::pair<std::string, std::string>> pairs = {{"über.txt", "ÜBER.TXT"},
                                                                  {"readme.txt", "README.TXT"}};
  Files files;
  unsigned seed = 0;
  for (const auto& [first, second] : pairs) {
    for (const std::string& name : {first, second}) {
      files[name] = patterned_bytes(1000 + 100 * seed, seed);
      source_file(name, files[name]);
      ++seed;
    }
  }
  const ProcessResult result = run_velm(options({"-log:copy.log", "src/*", "a:"}, "d%d.img"));
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  const std::vector<std::vector<std::string>> logged = disks_in_log(log());
  const std::vector<Files> disks = expected_disks(logged, files);
  for (std::size_t d = 0; d < logged.size(); ++d) {
    const std::set<std::string> on_disk(logged[d].begin(), logged[d].end());
    for (const auto& [first, second] : pairs) {
      EXPECT_FALSE(on_disk.count(first) != 0 && on_disk.count(second) != 0)
          << first << " and " << second << " are one name on a FAT disk, yet velm put both on disk "
          << d + 1 << ", where the later copy replaced the earlier one";
    }
    EXPECT_TRUE(image_holds_exactly(path("d" + std::to_string(d + 1) + ".img"), disks[d]));
  }
  EXPECT_TRUE(each_placed_once(logged, files));
}

// "Long name.txt" goes on first and gets the short alias LONGNA~1.TXT; the
// file really named LONGNA~1.TXT must not then replace it on that disk.
TEST_F(ImageNames, NameLikeTheAliasOfAnEarlierLongNameReplacesNothing) {
  const Files files = {{"Long name.txt", patterned_bytes(3000, 1)},
                       {"LONGNA~1.TXT", patterned_bytes(100, 2)}};
  for (const auto& [name, contents] : files) {
    source_file(name, contents);
  }
  const ProcessResult result = run_velm(options({"-log:copy.log", "src/*", "a:"}, "d%d.img"));
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  const std::vector<std::vector<std::string>> logged = disks_in_log(log());
  const std::vector<Files> disks = expected_disks(logged, files);
  for (std::size_t d = 0; d < logged.size(); ++d) {
    EXPECT_TRUE(image_holds_exactly(path("d" + std::to_string(d + 1) + ".img"), disks[d]))
        << "velm logged " << logged[d].size() << " files on disk " << d + 1
        << ", but LONGNA~1.TXT, the alias of Long name.txt there, replaced that file";
  }
}

// Linux allows these names, FAT does not; 36 (a name past 255 UTF-16 units)
// cannot be reached here, since Linux allows no name past 255 bytes.
TEST_F(ImageNames, NamesFatCannotHoldFailTheirCopiesAndLeaveTheImageClean) {
  struct Case {
    std::string name;
    int error = 0;
    std::string shown = "";  // as the console and the log show it, when it differs
  };
  const std::vector<Case> cases = {
      {"a:b", EINVAL},
      {"trailing dot.", EINVAL},
      {"trailing blank ", EINVAL},
      {"control\x01"
       "character",
       EINVAL, "control?character"},
      {"question?.txt", EINVAL},
      {"pipe|star*.txt", EINVAL},
      {"quote\".txt", EINVAL},
      // Bytes that are no part of a valid UTF-8 sequence are shown as '?'.
      {"invalid \xff UTF-8.txt", EILSEQ, "invalid ? UTF-8.txt"},
      {"cut short \xc3.txt", EILSEQ, "cut short ?.txt"},
      {"surrogate \xed\xa0\x80.txt", EILSEQ, "surrogate ???.txt"},
  };
  const std::string good = patterned_bytes(700, 99);
  source_file("GOOD.TXT", good);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    source_file(cases[i].name, patterned_bytes(100 + i, static_cast<unsigned>(i)));
  }
  const ProcessResult result = run_velm(options({"-log:copy.log", "src/*", "a:"}, "d%d.img"));
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.errors, "");
  std::string expected_log = log_disk(1) + "GOOD.TXT\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string shown = c.shown.empty() ? c.name : c.shown;
    EXPECT_NE(result.output.find(copying("src/" + shown) + copy_failed(c.error)), std::string::npos)
        << result.output;
    EXPECT_NE(log().find("\n" + shown + log_failed), std::string::npos);
  }
  EXPECT_NE(result.output.find(copying("src/GOOD.TXT") + "Copying src/"), std::string::npos);
  EXPECT_NE(
      result.output.find("\nWarning: " + std::to_string(cases.size()) + " file(s) not copied.\n"),
      std::string::npos);
  EXPECT_EQ(disks_in_log(log()).size(), 1u);
  EXPECT_TRUE(image_holds_exactly(path("d1.img"), {{"GOOD.TXT", good}}));
  EXPECT_FALSE(exists(path("d2.img")));
}

}  // namespace
}  // namespace velm::e2e
