// The planned disk of a dry run against the FAT disk over a blank image of
// the same format, side by side over the same changes (testing::DiskPair),
// every answer compared: outcomes, places and their keys, the disk's room
// and each folder's. The input chooses the format, a label, a chart of up
// to eight folders and then the changes: places of names that clash, alias
// one another or differ in letter case only, names FAT refuses, folders
// made, lines put (new, replacing a line, growing a list past its clusters)
// and taken back as the disk loop takes them back, copies of sizes from nothing to more than the
// disk holds, and runs of copies that fill folders and the root. It aborts at the first answer that
// differs, saying which.
//
// Names that fold to DESCRIPT.ION are only ever folders here: a file of that
// name would be read as a folder's list, whose bytes a plan cannot know.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fat/geometry.h"
#include "support/disk_pair.h"

namespace {

constexpr std::array<const char*, 28> pool = {
    "A.TXT",
    "a.txt",
    "Readme.Txt",
    "README.TXT",
    "readme.txt",
    "long file name.txt",
    "Long File Name.TXT",
    "LONGFI~1.TXT",
    "LONGFI~2.TXT",
    "long file name 2.txt",
    "longfilename.txt",
    "x",
    "X",
    "file.tar.gz",
    ".hidden",
    "caf\xc3\xa9.txt",
    "CAF\xc3\x89.TXT",
    "\xe2\x84\xaa"
    "elvin.txt",  // KELVIN SIGN, which folds to k
    "kelvin.txt",
    "a*b",
    "CON",
    "",
    "trailing.",
    "bad \xff byte",
    "a name that takes several long-name entries, more than three of them at least.txt",
    "src",
    "SRC",
    "Src.d",
};

// A name from the pool or one of a family that crowds one alias stem or fills a folder.
std::string name_of(FuzzedDataProvider& in) {
  const int kind = in.ConsumeIntegralInRange(0, 3);
  const int number = in.ConsumeIntegralInRange(0, 40);
  switch (kind) {
    case 0:
      return pool[in.ConsumeIntegralInRange<std::size_t>(0, pool.size() - 1)];
    case 1:
      return "F" + std::to_string(number) + ".DAT";
    case 2:
      return "long file name " + std::to_string(number) + ".txt";
    default:
      return "longfile" + std::to_string(number) + ".bin";
  }
}

std::string folder_name_of(FuzzedDataProvider& in) {
  if (in.ConsumeIntegralInRange(0, 7) == 0) {
    return "DESCRIPT.ION";
  }
  return name_of(in);
}

// The entry of a line for a name: its name, quoted when it holds a blank, and a description
// of some length.
std::string entry_of(FuzzedDataProvider& in) {
  const std::string name = name_of(in);
  const std::string quoted = name.find(' ') != std::string::npos ? '"' + name + '"' : name;
  return quoted + " " + std::string(in.ConsumeIntegralInRange(0, 700), 'd');
}

std::uint64_t size_of(FuzzedDataProvider& in, unsigned format_kb) {
  const std::uint64_t disk = std::uint64_t{format_kb} * 1024;
  switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
      return 0;
    case 1:
      return in.ConsumeIntegralInRange<std::uint64_t>(1, 1100);
    case 2:
      return 512 * in.ConsumeIntegralInRange<std::uint64_t>(1, 8);
    case 3:
      return in.ConsumeIntegralInRange<std::uint64_t>(1, 70000);
    case 4:
      return disk / in.ConsumeIntegralInRange<std::uint64_t>(2, 16);
    case 5:
      return disk - in.ConsumeIntegralInRange<std::uint64_t>(0, 40000);
    case 6:
      return disk + in.ConsumeIntegralInRange<std::uint64_t>(0, 4096);
    default:
      return in.ConsumeIntegralInRange<std::uint64_t>(0, 3000);
  }
}

velm::testing::DiskPair* current = nullptr;

void check(const std::string& differs, const char* step) {
  if (!differs.empty()) {
    std::fprintf(stderr, "%splanned and FAT disks differ at %s: %s\n", current->calls().c_str(),
                 step, differs.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::span<const velm::fat::Geometry> formats = velm::fat::floppy_formats();
  const unsigned format_kb =
      formats[in.ConsumeIntegralInRange<std::size_t>(0, formats.size() - 1)].kb;
  const bool labelled = in.ConsumeBool();
  velm::FolderChart chart{velm::ChartFolder{}};
  const int folders = in.ConsumeIntegralInRange(0, 8);
  for (int i = 0; i < folders; ++i) {
    const auto parent = in.ConsumeIntegralInRange<std::uint32_t>(0, chart.size() - 1);
    chart.push_back({.parent = parent, .name = folder_name_of(in), .modified = 0});
  }
  velm::testing::DiskPair disks(format_kb, labelled, chart);
  current = &disks;
  const auto folder = [&] { return in.ConsumeIntegralInRange<std::uint32_t>(0, chart.size() - 1); };
  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange(0, 6)) {
      case 0:
        check(disks.place(folder(), name_of(in)), "place");
        break;
      case 1:
        check(disks.make_folders(), "make_folders");
        break;
      case 2:
        check(disks.put_line(folder(), entry_of(in)), "put_line");
        break;
      case 3:
        check(disks.put_line(folder(), entry_of(in)), "put_line");
        if (disks.outcome().ok()) {
          check(disks.take_back_line(), "take_back_line");
        }
        break;
      case 4:
        check(disks.copy_in(size_of(in, format_kb)), "copy_in");
        break;
      case 5: {
        // A file as the disk loop puts it: its place, its folders, its line, its copy, the line
        // taken back when the copy is refused.
        const std::uint32_t at = folder();
        const std::string name = name_of(in);
        check(disks.place(at, name), "place");
        check(disks.make_folders(), "make_folders");
        const bool described = in.ConsumeBool();
        bool line_put = false;
        if (described) {
          check(disks.put_line(at, name + " " + std::string(in.ConsumeIntegralInRange(0, 90), 'e')),
                "put_line");
          line_put = disks.outcome().ok();
        }
        // A piece of a file, with its record in the list of pieces.
        const std::string record =
            in.ConsumeBool() ? name + " 2 " + std::to_string(in.ConsumeIntegral<std::uint32_t>()) +
                                   " 3000000 whole.bin"
                             : std::string();
        check(disks.copy_in(size_of(in, format_kb), record), "copy_in");
        if (line_put && !disks.outcome().ok()) {
          check(disks.take_back_line(), "take_back_line");
        }
        break;
      }
      default: {
        // Many small files in one folder: its clusters and the root's entries run out.
        const std::uint32_t at = folder();
        const int count = in.ConsumeIntegralInRange(1, 64);
        const bool long_names = in.ConsumeBool();
        for (int i = 0; i < count; ++i) {
          const std::string name = long_names
                                       ? "a long name to fill with " + std::to_string(i) + ".txt"
                                       : "FILL" + std::to_string(i) + ".TXT";
          check(disks.place(at, name), "place");
          check(disks.make_folders(), "make_folders");
          check(disks.copy_in(in.ConsumeIntegralInRange<std::uint64_t>(0, 2048)), "copy_in");
        }
        break;
      }
    }
  }
  return 0;
}
