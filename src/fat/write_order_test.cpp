// A disk cut off after any prefix of a change's write steps: fsck.fat finds
// only what it repairs without losing a file, and every file that was whole
// before reads back unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include "fat/volume.h"
#include "support/judges.h"
#include "support/scratch_directory.h"
#include "support/volume_testing.h"

namespace velm::fat {
namespace {

using testing::bytes;
using testing::test_time;
using testing::write;
using testing::write_path;

using Files = std::map<std::string, std::string>;

// A change to one file, made on a disk that holds `files` (paths from the
// root, their folders made as needed).
struct Scenario {
  const char* name = "";
  unsigned kb = 0;
  Files files;
  std::function<void(Volume&)> prepare = nullptr;  // further changes before, if any
  // Called without a null check, unlike prepare, so each scenario has to set it.
  std::function<void(Volume&)> change = nullptr;
  // Left out of the files that must stay unchanged. It may name a file that never exists, such as
  // "a/NONE", when a change makes only folders.
  std::string changed;                  // the file the change is about
  std::optional<std::string> new_data;  // its contents after; none when absent
};

// True when every problem that fsck.fat -n reports is one that fsck.fat -a
// repairs without losing a file: FAT copies that differ, lost clusters,
// long-name entries without their short entry, a chain longer than its file.
::testing::AssertionResult only_lossless_repairs(const std::string& report) {
  // Each line must match one pattern in full, so a message not listed here fails the test. A chain
  // longer than its file is allowed, while one too short has no pattern, since that would mean
  // lost data. The path pattern passes any path, as the problem itself stands on the lines after
  // it.
  static const std::regex allowed[] = {
      std::regex(R"(FATs differ but appear to be intact\.)"),
      std::regex(R"(  Using first FAT\.)"),
      std::regex(R"(Reclaimed \d+ unused clusters? \(\d+ bytes\)\.)"),
      std::regex(R"(Orphaned long file name part ".*")"),
      std::regex(R"(  Auto-deleting\.)"),
      std::regex(R"(  File size is (\d+) bytes, cluster chain length is > \d+ bytes\.)"),
      std::regex(R"(  Truncating file to \d+ bytes\.)"),
      std::regex(R"(/.*)"),  // the file the lines after it are about
      std::regex(R"(Leaving filesystem unchanged\.)"),
      std::regex(R"(fsck\.fat .*)"),
      std::regex(R"(.*: \d+ files, \d+/\d+ clusters)"),
      std::regex(R"()"),
  };
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    const bool known = std::any_of(std::begin(allowed), std::end(allowed),
                                   [&](const std::regex& r) { return std::regex_match(line, r); });
    if (!known) {
      return ::testing::AssertionFailure() << "fsck.fat reports: " << line << "\n" << report;
    }
  }
  return ::testing::AssertionSuccess();
}

// Runs the change once in memory, then replays its steps one by one onto a copy of the disk from
// before. After each step the copy is checked as it is, checked with its first FAT alone, and
// repaired in a separate file whose contents are compared. It returns void because the ASSERT
// macros need that.
void check_every_prefix(const Scenario& s) {
  std::vector<std::uint8_t> image = testing::blank(s.kb);
  Volume volume = testing::open_volume(image);
  for (const auto& [name, contents] : s.files) {
    ASSERT_TRUE(write_path(volume, name, contents).ok()) << name;
  }
  if (s.prepare) {
    s.prepare(volume);
  }
  (void)volume.take_writes();
  // Taken after the earlier steps were dropped, so this copy already holds the files and the
  // preparation, and the steps below are those of the change alone.
  const std::vector<std::uint8_t> disk_before = image;
  s.change(volume);
  const std::vector<WriteStep> steps = volume.take_writes();
  // Without steps the loop would check only the untouched disk and prove nothing.
  ASSERT_FALSE(steps.empty());
  const auto first_metadata = std::find_if(
      steps.begin(), steps.end(), [](const WriteStep& w) { return w.kind == StepKind::metadata; });
  // Metadata that reached the disk before its data could make a file show whatever its clusters
  // held before.
  EXPECT_TRUE(std::all_of(first_metadata, steps.end(), [](const WriteStep& w) {
    return w.kind == StepKind::metadata;
  })) << "data after metadata";

  ScratchDirectory scratch;
  const std::string cut = scratch / "cut.img";
  const std::string repaired = scratch / "repaired.img";
  // What mcopy reads on the disk before the change.
  testing::save_image(cut, disk_before);
  Files whole;
  for (const auto& [name, contents] : s.files) {
    if (name != s.changed) {
      // Read from the disk and not taken from s.files, since prepare may have changed a file. One
      // that cannot be read gets a text that no missing file compares equal to later, so it fails
      // instead of passing unseen.
      whole[name] = testing::copy_out(cut, name).value_or("<absent>");
    }
  }
  const std::optional<std::string> old_data = testing::copy_out(cut, s.changed);
  std::vector<std::uint8_t> disk = disk_before;
  // Runs from 0 to the number of steps inclusive: four steps give five disks, from the untouched
  // one to the finished one.
  for (std::size_t done = 0; done <= steps.size(); ++done) {
    SCOPED_TRACE("after " + std::to_string(done) + " of " + std::to_string(steps.size()) +
                 " steps");
    if (done > 0) {
      const WriteStep& step = steps[done - 1];
      ASSERT_LE(step.offset + step.length, image.size());
      // The bytes come from the finished image, as a step is written with what memory holds when
      // it is taken, not when it was logged.
      std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(step.offset), step.length,
                  disk.begin() + static_cast<std::ptrdiff_t>(step.offset));
    }
    testing::save_image(cut, disk);
    const testing::ToolRun check = testing::check_image(cut);
    if (done == steps.size()) {
      // With all steps done, a byte that differs was changed in memory but never logged.
      EXPECT_EQ(disk, image) << "the steps miss a change";
      EXPECT_EQ(check.exit_code, 0) << check.output;
    }
    EXPECT_TRUE(only_lossless_repairs(check.output));
    // fsck.fat falls back on the second FAT when the first is broken, but
    // other readers trust the first alone: it must hold up by itself.
    std::vector<std::uint8_t> first_fat_only = disk;
    const Layout layout = layout_of(*floppy_format(s.kb));
    const auto fat_bytes = static_cast<std::ptrdiff_t>(layout.sectors_per_fat * sector_bytes);
    // With the first FAT copied over the second, the two agree and fsck.fat has no better copy to
    // turn to.
    std::copy_n(first_fat_only.begin() + static_cast<std::ptrdiff_t>(layout.fat_offset(0)),
                fat_bytes,
                first_fat_only.begin() + static_cast<std::ptrdiff_t>(layout.fat_offset(1)));
    testing::save_image(cut, first_fat_only);
    EXPECT_TRUE(only_lossless_repairs(testing::check_image(cut).output)) << "first FAT alone";

    // The repair works on its own file, so the next round goes on from the cut-off disk and not
    // from a repaired one.
    testing::save_image(repaired, disk);
    const testing::ToolRun repair = testing::run_tool("fsck.fat", {"-a", repaired});
    // fsck.fat exits with 0 when it finds nothing and with 1 when it found errors it could
    // correct.
    EXPECT_LE(repair.exit_code, 1) << repair.output << repair.errors;
    const testing::ToolRun recheck = testing::check_image(repaired);
    EXPECT_EQ(recheck.exit_code, 0) << recheck.output;
    // velm writes on the repaired disk again: it passes the check on open.
    std::vector<std::uint8_t> reopened = testing::load_image(repaired);
    EXPECT_EQ(Volume::open(reopened).error(), 0);
    for (const auto& [name, contents] : whole) {
      EXPECT_EQ(testing::copy_out(repaired, name), contents) << name;
    }
    const std::optional<std::string> now = testing::copy_out(repaired, s.changed);
    // The file is wholly old or wholly new, never a mix. Both sides may be absent, so a new file
    // may also be missing until its entry is there.
    EXPECT_TRUE(now == old_data || now == s.new_data)
        << s.changed << " holds " << (now ? std::to_string(now->size()) + " bytes" : "nothing");
    if (done == steps.size()) {
      EXPECT_EQ(now, s.new_data);
    }
  }
}

class FatWriteOrder : public testing::JudgedTest {};

TEST_F(FatWriteOrder, EveryPrefixOfAChangeLosesNoFile) {
  const std::string old_data = patterned_bytes(1500, 1);
  const std::string new_data = patterned_bytes(1200, 2);
  const std::string list = "A.TXT first\r\nB.TXT second\r\n";
  const std::string line = "C.TXT a longer line that goes into the next cluster\r\n";
  // 27 + 700 bytes fill two 512-byte clusters in part; with 1000 more the list has 1727 bytes and
  // needs four, so that append must take two new ones.
  const std::string long_list = list + std::string(700, 'l');
  const std::string more = patterned_bytes(1000, 3);
  const Files others = {{"KEEP.TXT", "kept"}, {"Another kept file.txt", patterned_bytes(800, 4)}};
  const auto with = [&](Files files, const std::string& name, const std::string& contents) {
    files[name] = contents;
    return files;
  };
  // Fourteen short entries before, so that a name of four entries spans two
  // directory sectors.
  Files fourteen;
  for (int i = 0; i < 14; ++i) {
    fourteen["F" + std::to_string(i)] = std::to_string(i);
  }
  // These 31 units take three long entries and a short one. At 16 entries to a sector, they land
  // in slots 14 to 17, two on each side of the border.
  const std::string long_name = "A new file with a long name.txt";
  // A folder whose first cluster holds 14 entries beside '.' and '..'.
  Files full_folder = others;
  // With '.' and '..' this makes 16 entries of 32 bytes, a full cluster only where clusters have
  // 512 bytes, so the scenarios that use it are on 1440 and 160 KB disks.
  for (int i = 0; i < 14; ++i) {
    full_folder["full/F" + std::to_string(i)] = std::to_string(i);
  }
  // One entry short of that: a name of three entries begins in its last
  // free entry and goes on into a new cluster.
  Files nearly_full = full_folder;
  // 15 of 16 slots are then in use. "Long file name" has 14 units and needs three entries: one
  // fits here, two go into the new cluster.
  nearly_full.erase("full/F13");
  // Carries the undo from a scenario's prepare to its change; both capture it by reference, so
  // prepare has to run first.
  std::optional<AppendUndo> undo;

  // Where a change touches no file's contents, the changed name is one that never exists or an
  // untouched file such as full/F0. Old and new are then the same, so that state must hold after
  // every step.
  const Scenario scenarios[] = {
      {.name = "new file",
       .kb = 1440,
       .files = others,
       .change = [&](Volume& v) { ASSERT_TRUE(write(v, "NEW.TXT", new_data).ok()); },
       .changed = "NEW.TXT",
       .new_data = new_data},
      {.name = "long name across two directory sectors",
       .kb = 1440,
       .files = fourteen,
       .change = [&](Volume& v) { ASSERT_TRUE(write(v, long_name, new_data).ok()); },
       .changed = long_name,
       .new_data = new_data},
      {.name = "replace, the new clusters next to the old",
       .kb = 1440,
       .files = with(others, "OLD.TXT", old_data),
       .change = [&](Volume& v) { ASSERT_TRUE(write(v, "old.txt", new_data).ok()); },
       .changed = "OLD.TXT",
       .new_data = new_data},
      {.name = "replace in 1024-byte clusters, freed ones between others",
       .kb = 720,
       .files = {{"A", "a"}, {"Old long name.dat", old_data}, {"Z", "z"}},
       .prepare =
           [&](Volume& v) {
             // 3000 bytes take three new 1024-byte clusters and free the two that the first
             // version held between A and Z, so the change meets a gap among used clusters.
             ASSERT_TRUE(write(v, "old long name.dat", patterned_bytes(3000, 5)).ok());
           },
       .change = [&](Volume& v) { ASSERT_TRUE(write(v, "OLD LONG NAME.DAT", new_data).ok()); },
       .changed = "Old long name.dat",
       .new_data = new_data},
      {.name = "replace by an empty file",
       .kb = 1440,
       .files = with(others, "OLD.TXT", old_data),
       .change = [&](Volume& v) { ASSERT_TRUE(write(v, "OLD.TXT", "").ok()); },
       .changed = "OLD.TXT",
       .new_data = ""},
      {.name = "append within the last cluster",
       .kb = 1440,
       .files = with(others, "DESCRIPT.ION", list),
       .change =
           [&](Volume& v) { ASSERT_TRUE(v.append("DESCRIPT.ION", bytes(line), test_time).ok()); },
       .changed = "DESCRIPT.ION",
       .new_data = list + line},
      {.name = "append into new clusters",
       .kb = 1440,
       .files = with(others, "DESCRIPT.ION", long_list),
       .change =
           [&](Volume& v) { ASSERT_TRUE(v.append("DESCRIPT.ION", bytes(more), test_time).ok()); },
       .changed = "DESCRIPT.ION",
       .new_data = long_list + more},
      {.name = "append into freed clusters, one sharing FAT bytes with the list's last",
       .kb = 160,
       .files = {{"A", "a"},
                 {"DESCRIPT.ION", long_list},
                 {"E", "e"},
                 {"F", patterned_bytes(1024, 6)},
                 {"W", "w"},
                 {"Z", patterned_bytes(306 * 512, 7)}},
       .prepare =
           [&](Volume& v) {
             // The files fill all 313 clusters: A in 2, the list in 3 and 4, E in 5, F in 6 and 7,
             // W in 8, Z from 9 on. Emptying E and W frees just 5 and 8, the two clusters that the
             // append needs. FAT entries 4 and 5 share three bytes, so linking the new cluster 5
             // also touches the bytes of the list's last one.
             ASSERT_TRUE(write(v, "E", "").ok());
             ASSERT_TRUE(write(v, "W", "").ok());
           },
       .change =
           [&](Volume& v) { ASSERT_TRUE(v.append("DESCRIPT.ION", bytes(more), test_time).ok()); },
       .changed = "DESCRIPT.ION",
       .new_data = long_list + more},
      {.name = "append to an empty list",
       .kb = 720,
       .files = with(others, "DESCRIPT.ION", ""),
       .change =
           [&](Volume& v) { ASSERT_TRUE(v.append("DESCRIPT.ION", bytes(more), test_time).ok()); },
       .changed = "DESCRIPT.ION",
       .new_data = more},
      {.name = "append that creates the list",
       .kb = 1440,
       .files = others,
       .change =
           [&](Volume& v) { ASSERT_TRUE(v.append("DESCRIPT.ION", bytes(list), test_time).ok()); },
       .changed = "DESCRIPT.ION",
       .new_data = list},
      {.name = "take back an append into new clusters",
       .kb = 1440,
       .files = with(others, "DESCRIPT.ION", long_list),
       .prepare =
           [&](Volume& v) { undo = v.append("DESCRIPT.ION", bytes(more), test_time).value(); },
       .change = [&](Volume& v) { ASSERT_TRUE(v.take_back("DESCRIPT.ION", *undo).ok()); },
       .changed = "DESCRIPT.ION",
       .new_data = long_list},
      {.name = "take back the append that created the list",
       .kb = 1440,
       .files = others,
       .prepare =
           [&](Volume& v) { undo = v.append("Descript.ion", bytes(long_list), test_time).value(); },
       .change = [&](Volume& v) { ASSERT_TRUE(v.take_back("DESCRIPT.ION", *undo).ok()); },
       .changed = "Descript.ion",
       .new_data = std::nullopt},
      {.name = "new folder",
       .kb = 1440,
       .files = others,
       .change = [&](Volume& v) { ASSERT_TRUE(v.make_folder("Sub folder", test_time).ok()); },
       .changed = "Sub folder/NONE",
       .new_data = std::nullopt},
      {.name = "new file in a new folder",
       .kb = 1440,
       .files = others,
       .prepare = [&](Volume& v) { ASSERT_TRUE(v.make_folder("Sub folder", test_time).ok()); },
       .change =
           [&](Volume& v) { ASSERT_TRUE(write_path(v, "Sub folder/NEW.TXT", new_data).ok()); },
       .changed = "Sub folder/NEW.TXT",
       .new_data = new_data},
      {.name = "new folders three deep, in one change, one of two clusters",
       .kb = 1440,
       .files = others,
       .change =
           [&](Volume& v) {
             // The name of 200 units takes 17 entries; with '.' and '..' folder a holds 19, more
             // than the 16 of one cluster, so it is the one with two.
             ASSERT_TRUE(v.make_folder("a/" + std::string(200, 'L') + "/c", test_time).ok());
           },
       .changed = "a/NONE",
       .new_data = std::nullopt},
      {.name = "new file that makes its folder grow",
       .kb = 1440,
       .files = full_folder,
       .change = [&](Volume& v) { ASSERT_TRUE(write_path(v, "full/" + long_name, new_data).ok()); },
       .changed = "full/" + long_name,
       .new_data = new_data},
      {.name = "new file whose entries go on into a new cluster of its folder",
       .kb = 1440,
       .files = nearly_full,
       .change = [&](Volume& v) { ASSERT_TRUE(write_path(v, "full/Long file name", "l").ok()); },
       .changed = "full/Long file name",
       .new_data = "l"},
      {.name = "new folders that make their parent grow",
       .kb = 160,
       .files = full_folder,
       .change =
           [&](Volume& v) { ASSERT_TRUE(v.make_folder("full/Inner folder/x", test_time).ok()); },
       .changed = "full/F0",
       .new_data = "0"},
      {.name = "replace in a folder",
       .kb = 720,
       .files = with(others, "dir/Old file.txt", old_data),
       .change = [&](Volume& v) { ASSERT_TRUE(write_path(v, "DIR/OLD FILE.TXT", new_data).ok()); },
       .changed = "dir/Old file.txt",
       .new_data = new_data},
      {.name = "append to a list in a folder",
       .kb = 1440,
       .files = with(others, "dir/sub/DESCRIPT.ION", long_list),
       .change =
           [&](Volume& v) {
             const Folder f = v.find_folder("dir/sub").value();
             ASSERT_TRUE(v.append(f, "DESCRIPT.ION", bytes(more), test_time).ok());
           },
       .changed = "dir/sub/DESCRIPT.ION",
       .new_data = long_list + more},
      {.name = "take back an append that created a list in a folder",
       .kb = 1440,
       .files = with(others, "dir/A.TXT", "a"),
       .prepare =
           [&](Volume& v) {
             const Folder f = v.find_folder("dir").value();
             undo = v.append(f, "DESCRIPT.ION", bytes(list), test_time).value();
           },
       .change =
           [&](Volume& v) {
             // Looked up afresh, so that only the undo passes from prepare to the change.
             const Folder f = v.find_folder("dir").value();
             ASSERT_TRUE(v.take_back(f, "DESCRIPT.ION", *undo).ok());
           },
       .changed = "dir/DESCRIPT.ION",
       .new_data = std::nullopt},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    // A failed ASSERT inside leaves only that call, so the remaining scenarios still run, and the
    // trace names the one that failed.
    check_every_prefix(s);
  }
}

}  // namespace
}  // namespace velm::fat
