// A disk cut off after any prefix of a change's write steps: fsck.fat finds
// only what it repairs without losing a file, and every file that was whole
// before reads back unchanged.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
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

// One change to the file `changed` (a path from the root), its contents
// after; none when absent.
struct Change {
  std::function<void(Volume&)> change;
  std::string changed;
  std::optional<std::string> new_data;
};

// The folder of a path from the root, with a final '/'; "" for the root.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Makes the change on the disk that `image` holds, through `volume` over
// it, and checks the disk cut off after every prefix of its write steps:
// fsck.fat finds only what it repairs without loss, the files `kept` and
// the changed one read back as before or after, and a volume that writes a
// long name on the cut disk, repaired or not, leaves only that. Calls
// `cut(disk)` for each cut disk.
void check_change(std::vector<std::uint8_t>& image, Volume& volume, unsigned kb,
                  const std::vector<std::string>& kept, const Change& c,
                  const std::function<void(const std::vector<std::uint8_t>&)>& cut_off = nullptr) {
  const std::vector<std::uint8_t> disk_before = image;
  c.change(volume);
  const std::vector<WriteStep> steps = volume.take_writes();
  ASSERT_FALSE(steps.empty());
  const auto first_metadata = std::find_if(steps.begin(), steps.end(),
                                           [](const WriteStep& w) { return is_metadata(w.kind); });
  EXPECT_TRUE(std::all_of(first_metadata, steps.end(), [](const WriteStep& w) {
    return is_metadata(w.kind);
  })) << "data after metadata";

  ScratchDirectory scratch;
  const std::string cut = scratch / "cut.img";
  const std::string repaired = scratch / "repaired.img";
  // What mcopy reads on the disk before the change.
  testing::save_image(cut, disk_before);
  Files whole;
  for (const std::string& name : kept) {
    if (name != c.changed) {
      whole[name] = testing::copy_out(cut, name).value_or("<absent>");
    }
  }
  const std::optional<std::string> old_data = testing::copy_out(cut, c.changed);
  const std::vector<std::string> before = testing::fsck_reports(testing::check_image(cut));
  const std::string later_name = folder_of(c.changed) + "Written later on the disk.txt";
  const std::string later_data = patterned_bytes(600, 9);
  // The disk holds the files as they were, or the change made, and the later name.
  const auto holds_them = [&](const std::string& path, bool later) {
    // Everything copied out at once: a file that is not there reads as "<absent>".
    const std::string out = scratch / "out";
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    (void)testing::run_tool("mcopy", {"-s", "-n", "-m", "-i", path, "::*", out});
    const auto now_in = [&](const std::string& name) { return file_text(out + "/" + name); };
    for (const auto& [name, contents] : whole) {
      EXPECT_EQ(now_in(name), contents) << name;
    }
    const std::string now = now_in(c.changed);
    EXPECT_TRUE(now == old_data.value_or("<absent>") || now == c.new_data.value_or("<absent>"))
        << c.changed << " holds " << now.size() << " bytes";
    if (later) {
      EXPECT_EQ(now_in(later_name), later_data) << later_name;
    }
  };
  // A volume opened on the disk writes another long name there in full;
  // false when it refuses the disk (a chain longer than its file: EUCLEAN,
  // which fsck.fat -a mends) or has no room.
  const auto write_later = [&](std::vector<std::uint8_t> disk, const std::string& path) {
    Result<Volume> again = Volume::open(disk);
    if (again.error() == EUCLEAN) {
      return false;
    }
    EXPECT_EQ(again.error(), 0);
    const Status written = write_path(*again, later_name, later_data);
    EXPECT_TRUE(written.ok() || written.error() == ENOSPC) << written.error();
    testing::save_image(path, disk);
    return written.ok();
  };
  std::vector<std::uint8_t> disk = disk_before;
  std::vector<std::uint8_t> made;  // bytes a step makes
  const Layout layout = layout_of(*floppy_format(kb));
  for (std::size_t done = 0; done <= steps.size(); ++done) {
    SCOPED_TRACE("after " + std::to_string(done) + " of " + std::to_string(steps.size()) +
                 " steps");
    if (done > 0) {
      const WriteStep& step = steps[done - 1];
      ASSERT_LE(step.offset + step.length, image.size());
      const std::span<const std::uint8_t> written = bytes_of(step, image, made);
      std::copy(written.begin(), written.end(),
                disk.begin() + static_cast<std::ptrdiff_t>(step.offset));
    }
    testing::save_image(cut, disk);
    const testing::ToolRun check = testing::check_image(cut);
    if (done == steps.size()) {
      EXPECT_EQ(disk, image) << "the steps miss a change";
      // Nothing but what the disk held before: none on a sound disk.
      for (const std::string& line : testing::fsck_reports(check)) {
        EXPECT_NE(std::find(before.begin(), before.end(), line), before.end()) << check.output;
      }
    }
    EXPECT_TRUE(only_lossless_repairs(check.output));
    // fsck.fat falls back on the second FAT when the first is broken, but
    // other readers trust the first alone: it must hold up by itself.
    std::vector<std::uint8_t> first_fat_only = disk;
    const auto fat_bytes = static_cast<std::ptrdiff_t>(layout.sectors_per_fat * sector_bytes);
    std::copy_n(first_fat_only.begin() + static_cast<std::ptrdiff_t>(layout.fat_offset(0)),
                fat_bytes,
                first_fat_only.begin() + static_cast<std::ptrdiff_t>(layout.fat_offset(1)));
    testing::save_image(cut, first_fat_only);
    EXPECT_TRUE(only_lossless_repairs(testing::check_image(cut).output)) << "first FAT alone";

    // The cut disk repaired, and velm writing on it: nothing left to repair.
    testing::save_image(repaired, disk);
    const testing::ToolRun repair = testing::run_tool("fsck.fat", {"-a", repaired});
    EXPECT_LE(repair.exit_code, 1) << repair.output << repair.errors;
    const testing::ToolRun recheck = testing::check_image(repaired);
    EXPECT_EQ(testing::fsck_reports(recheck), std::vector<std::string>()) << recheck.output;
    holds_them(repaired, false);
    if (done == steps.size()) {
      EXPECT_EQ(testing::copy_out(repaired, c.changed), c.new_data);
    }
    const bool later = write_later(testing::load_image(repaired), repaired);
    EXPECT_EQ(testing::fsck_reports(testing::check_image(repaired)), std::vector<std::string>());
    holds_them(repaired, later);

    // velm writing on the cut disk as it is, then the repair: nothing left.
    const bool on_cut = write_later(disk, repaired);
    EXPECT_TRUE(only_lossless_repairs(testing::check_image(repaired).output)) << "written later";
    EXPECT_LE(testing::run_tool("fsck.fat", {"-a", repaired}).exit_code, 1);
    const testing::ToolRun after = testing::check_image(repaired);
    EXPECT_EQ(testing::fsck_reports(after), std::vector<std::string>())
        << "written later, then repaired:\n"
        << after.output;
    holds_them(repaired, on_cut);
    if (cut_off) {
      cut_off(disk);
    }
  }
}

void check_every_prefix(const Scenario& s) {
  std::vector<std::uint8_t> image = testing::blank(s.kb);
  Volume volume = testing::open_volume(image);
  std::vector<std::string> kept;
  for (const auto& [name, contents] : s.files) {
    ASSERT_TRUE(write_path(volume, name, contents).ok()) << name;
    kept.push_back(name);
  }
  if (s.prepare) {
    s.prepare(volume);
  }
  (void)volume.take_writes();
  check_change(image, volume, s.kb, kept,
               Change{.change = s.change, .changed = s.changed, .new_data = s.new_data});
}

class FatWriteOrder : public testing::JudgedTest {};

TEST_F(FatWriteOrder, EveryPrefixOfAChangeLosesNoFile) {
  const std::string old_data = patterned_bytes(1500, 1);
  const std::string new_data = patterned_bytes(1200, 2);
  const std::string list = "A.TXT first\r\nB.TXT second\r\n";
  const std::string line = "C.TXT a longer line that goes into the next cluster\r\n";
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
  const std::string long_name = "A new file with a long name.txt";
  // A folder whose first cluster holds 14 entries beside '.' and '..'.
  Files full_folder = others;
  for (int i = 0; i < 14; ++i) {
    full_folder["full/F" + std::to_string(i)] = std::to_string(i);
  }
  // One entry short of that: a name of three entries begins in its last
  // free entry and goes on into a new cluster.
  Files nearly_full = full_folder;
  nearly_full.erase("full/F13");
  std::optional<AppendUndo> undo;
  // Twelve short entries in a folder, so that a name of nineteen entries
  // (225 characters) begins in its first cluster's last two, fills a second
  // and ends in a third.
  Files twelve;
  for (int i = 0; i < 12; ++i) {
    twelve["dir/F" + std::to_string(i)] = std::to_string(i);
  }
  const std::string very_long = std::string(221, 'v') + ".txt";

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
      {.name = "new file whose long name spans three clusters of its folder",
       .kb = 1440,
       .files = twelve,
       .change = [&](Volume& v) { ASSERT_TRUE(write_path(v, "dir/" + very_long, "v").ok()); },
       .changed = "dir/" + very_long,
       .new_data = "v"},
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
             const Folder f = v.find_folder("dir").value();
             ASSERT_TRUE(v.take_back(f, "DESCRIPT.ION", *undo).ok());
           },
       .changed = "dir/DESCRIPT.ION",
       .new_data = std::nullopt},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    check_every_prefix(s);
  }
}

// A disk cut off while a long name went into a folder's new clusters holds
// its first entries without the short one; a change written over them, cut
// off again after any of its steps, still leaves only what fsck.fat repairs.
TEST_F(FatWriteOrder, AChangeOverWhatACutLeftIsCutAgainSafely) {
  const std::string first_long = std::string(221, 'a') + ".txt";
  const std::string second_long = std::string(200, 'b') + " the second.txt";
  struct Case {
    const char* name;
    std::string first;   // the name the cut change wrote, in dir/
    std::string second;  // the name written over what it left
  };
  const Case cases[] = {
      {.name = "a short name over a name of three clusters",
       .first = first_long,
       .second = "NEW.TXT"},
      {.name = "a long name over a name of three clusters",
       .first = first_long,
       .second = second_long},
      {.name = "a long name over a name across two clusters",
       .first = "A long file name.txt",
       .second = second_long},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> image = testing::blank(1440);
    std::vector<std::string> kept;
    {
      Volume making = testing::open_volume(image);
      for (int i = 0; i < 12; ++i) {
        kept.push_back("dir/F" + std::to_string(i));
        ASSERT_TRUE(write_path(making, kept.back(), std::to_string(i)).ok());
      }
      // A cluster taken, one freed before it: the folder's new clusters
      // (first fit from the start once the disk is opened again) lie apart,
      // so that each takes a write of its own.
      const AppendUndo freed = making.append("A", bytes("a"), test_time).value();
      ASSERT_TRUE(write(making, "B", "b").ok());
      kept.push_back("B");
      ASSERT_TRUE(making.take_back("A", freed).ok());
    }
    Volume volume = testing::open_volume(image);
    const std::vector<std::string> kept_then = [&] {
      std::vector<std::string> names = kept;
      names.push_back("dir/" + c.first);
      return names;
    }();
    int orphans = 0;
    check_change(
        image, volume, 1440, kept,
        Change{.change = [&](Volume& v) { ASSERT_TRUE(write_path(v, "dir/" + c.first, "1").ok()); },
               .changed = "dir/" + c.first,
               .new_data = "1"},
        [&](const std::vector<std::uint8_t>& cut) {
          ScratchDirectory scratch;
          testing::save_image(scratch / "cut.img", cut);
          if (testing::check_image(scratch / "cut.img").output.find("Orphaned long file name") ==
              std::string::npos) {
            return;
          }
          ++orphans;
          std::vector<std::uint8_t> disk = cut;
          Volume again = testing::open_volume(disk);
          check_change(disk, again, 1440, kept_then,
                       Change{.change =
                                  [&](Volume& v) {
                                    ASSERT_TRUE(write_path(v, "dir/" + c.second, "2").ok());
                                  },
                              .changed = "dir/" + c.second,
                              .new_data = "2"});
        });
    EXPECT_GT(orphans, 0) << "no cut left an orphaned long name";
  }
}

}  // namespace
}  // namespace velm::fat
