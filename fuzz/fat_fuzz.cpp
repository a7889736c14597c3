// The FAT12 code on arbitrary bytes and on random changes to a blank disk.
//
// Input: one byte choosing the mode. Even: the rest is an image; it opens
// or is refused, never read out of bounds, and one that opens takes a
// write, an append and its take-back. Odd: the next byte chooses a format,
// the rest is a sequence of changes to a blank disk of it, each checked
// against a plain model of the files, with the free counts recounted from
// the image, and the image rebuilt from the reported writes alone.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fat/blank_image.h"
#include "fat/dir_entry.h"
#include "fat/fat12.h"
#include "fat/layout.h"
#include "fat/names.h"
#include "fat/volume.h"
#include "support/volume_testing.h"

namespace {

using velm::fat::Volume;
using velm::fat::testing::bytes;

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

constexpr velm::fat::LocalTime when = {.year = 2024, .month = 2, .day = 29, .hour = 12};

// Reads the input front to back; zeros once it runs out.
class Input {
 public:
  explicit Input(std::string_view bytes) : bytes_(bytes) {}
  bool empty() const { return bytes_.empty(); }
  std::uint8_t byte() {
    if (bytes_.empty()) {
      return 0;
    }
    const auto b = static_cast<std::uint8_t>(bytes_.front());
    bytes_.remove_prefix(1);
    return b;
  }
  std::string_view rest() const { return bytes_; }

 private:
  std::string_view bytes_;
};

// Free clusters and root entries counted from the image bytes.
std::uint32_t free_clusters(std::span<const std::uint8_t> image, const velm::fat::Layout& layout) {
  const auto fat = image.subspan(layout.fat_offset(0));
  std::uint32_t count = 0;
  for (std::uint32_t c = 0; c < layout.clusters; ++c) {
    count += velm::fat::read_fat12_entry(fat, velm::fat::first_cluster + c) == 0;
  }
  return count;
}

std::uint32_t free_entries(std::span<const std::uint8_t> image, const velm::fat::Layout& layout) {
  std::uint32_t count = 0;
  bool ended = false;
  for (std::uint32_t i = 0; i < layout.root_entries; ++i) {
    const std::uint8_t first = image[layout.root_offset() + i * velm::fat::directory_entry_bytes];
    ended = ended || first == velm::fat::entry::end_mark;
    count += ended || first == velm::fat::entry::deleted_mark;
  }
  return count;
}

// The directory entry of the file the name finds; empty when none.
std::vector<std::uint8_t> entry_of(const Volume& volume, std::span<const std::uint8_t> image,
                                   const velm::fat::Layout& layout, std::string_view name) {
  const std::optional<std::uint32_t> slot = volume.slot_of(name);
  if (!slot) {
    return {};
  }
  const auto at = image.begin() +
                  static_cast<std::ptrdiff_t>(
                      layout.root_offset() + std::size_t{*slot} * velm::fat::directory_entry_bytes);
  return {at, at + velm::fat::directory_entry_bytes};
}

void fuzz_image(std::string_view input) {
  std::vector<std::uint8_t> image(input.begin(), input.end());
  velm::Result<Volume> opened = Volume::open(image);
  if (!opened.ok()) {
    require(opened.error() == EINVAL);
    return;
  }
  Volume& volume = *opened;
  const velm::fat::Layout layout = velm::fat::read_layout(image).value();
  require(volume.free_clusters() == free_clusters(image, layout));
  require(volume.free_clusters() <= volume.total_clusters());
  const std::string contents = "velm was here";
  if (volume.write_file("FUZZ.TXT", contents.size(), bytes(contents), when).ok()) {
    const auto back = volume.read_file("fuzz.txt");
    require(back.ok() && std::string(back->begin(), back->end()) == contents);
  }
  const velm::Result<velm::fat::AppendUndo> undo =
      volume.append("DESCRIPT.ION", bytes(contents), when);
  if (undo.ok()) {
    require(volume.last_byte("DESCRIPT.ION").value_or(0) == contents.back());
    require(volume.take_back("DESCRIPT.ION", *undo).ok());
  }
  require(volume.free_clusters() == free_clusters(image, layout));
}

// Names from a small alphabet: letter case in ASCII and past it, spaces,
// dots, characters only long names hold, and some FAT refuses. It has no
// '~' and no letter past ASCII that folds into ASCII, so a lookup finds
// exactly the files same_fat_name() says.
std::string name_from(Input& in) {
  static const char* const alphabet[] = {"a", "A", "b", "B", "z",    "0",    "9", " ", ".", "+",
                                         "[", "-", "_", "ü", "Ü",    "ß",    "Σ", "σ", "ς", "日",
                                         "*", ":", "é", "É", "\x01", "\xFF", "x", "X", "m", "M"};
  static const char* const whole[] = {"DESCRIPT.ION", "descript.ion",   "README.TXT",
                                      "readme.txt",   "ReadMe.txt",     "über.txt",
                                      "ÜBER.TXT",     "A long name.txt"};
  const std::uint8_t how = in.byte();
  if (how < 128) {
    return whole[how % std::size(whole)];
  }
  std::string name;
  for (std::size_t length = 1 + in.byte() % 20; length > 0; --length) {
    name += alphabet[in.byte() % std::size(alphabet)];
  }
  return name;
}

struct ModelFile {
  std::string name;
  std::uint32_t size = 0;
  std::optional<std::string> contents;  // none for a file only planned
};

class Model {
 public:
  ModelFile* find(std::string_view name) {
    for (ModelFile& file : files_) {
      if (velm::fat::same_fat_name(file.name, name)) {
        return &file;
      }
    }
    return nullptr;
  }
  void put(std::string_view name, std::uint32_t size, std::optional<std::string> contents) {
    if (ModelFile* file = find(name)) {
      file->size = size;
      file->contents = std::move(contents);
    } else {
      files_.push_back({std::string(name), size, std::move(contents)});
    }
  }
  void remove(std::string_view name) {
    std::erase_if(files_,
                  [&](const ModelFile& f) { return velm::fat::same_fat_name(f.name, name); });
  }
  const std::vector<ModelFile>& files() const { return files_; }

 private:
  std::vector<ModelFile> files_;
};

// The file reads back, and is found under its name in ASCII capitals too.
void check_file(const Volume& volume, const ModelFile& file) {
  const auto back = volume.read_file(file.name);
  require(back.ok() && back->size() == file.size);
  if (file.contents) {
    require(std::string(back->begin(), back->end()) == *file.contents);
  }
  require(volume.read_file(velm::fat::short_name_key(file.name)).ok());
}

void fuzz_changes(Input in) {
  // The small formats fill up soonest; they have both cluster sizes.
  constexpr unsigned small_formats[] = {160, 180, 320, 360};
  const velm::fat::Geometry& geometry =
      *velm::fat::floppy_format(small_formats[in.byte() % std::size(small_formats)]);
  const velm::fat::Layout layout = velm::fat::layout_of(geometry);
  std::vector<std::uint8_t> image = velm::fat::blank_image(geometry, 1);
  std::vector<std::uint8_t> shadow = image;  // what the reported writes give
  Volume volume = Volume::open(image).value();
  Model model;
  struct LastAppend {
    std::string name;
    velm::fat::AppendUndo undo;
    std::vector<std::uint8_t> entry_before;  // empty when the append made the file
  };
  std::optional<LastAppend> last_append;
  const auto metadata_end = static_cast<std::ptrdiff_t>(layout.data_offset());

  for (int changes = 0; changes < 48 && !in.empty(); ++changes) {
    const std::uint8_t op = in.byte() % 4;
    const std::string name = name_from(in);
    const std::uint8_t size_low = in.byte();
    const std::uint8_t size_high = in.byte();
    const std::uint32_t size = (size_low | size_high << 8) % (12 * 1024);
    const std::string data(size, static_cast<char>('a' + changes % 26));
    const std::vector<std::uint8_t> before(image.begin(), image.begin() + metadata_end);
    const velm::Status valid = velm::fat::check_name(name);
    ModelFile* existing = model.find(name);
    int error = 0;
    if (op <= 1) {
      const bool plan = op == 1;
      error =
          volume.write_file(name, size, plan ? std::span<const std::uint8_t>() : bytes(data), when)
              .error();
      if (error == 0) {
        model.put(existing ? existing->name : name, size,
                  plan ? std::nullopt : std::optional<std::string>(data));
      }
    } else if (op == 2) {
      const std::string line = data.substr(0, size % 700);
      std::vector<std::uint8_t> entry_before = entry_of(volume, image, layout, name);
      const auto undo = volume.append(name, bytes(line), when);
      error = undo.error();
      if (error == 0) {
        require(undo->created == (existing == nullptr));
        if (existing) {
          require(undo->previous_size == existing->size);
          if (existing->contents) {
            *existing->contents += line;
          }
          existing->size += static_cast<std::uint32_t>(line.size());
        } else {
          model.put(name, static_cast<std::uint32_t>(line.size()), line);
        }
        last_append = {name, *undo, std::move(entry_before)};
      }
    } else if (last_append) {
      const auto& [appended, undo, entry_before] = *last_append;
      require(volume.take_back(appended, undo).ok());
      ModelFile* file = model.find(appended);
      require(file != nullptr);
      if (undo.created) {
        model.remove(appended);
      } else {
        require(entry_of(volume, image, layout, appended) == entry_before);
        file->size = undo.previous_size;
        if (file->contents) {
          file->contents->resize(undo.previous_size);
        }
      }
      last_append.reset();
    }
    if (op <= 2) {
      if (!valid.ok()) {
        require(error == valid.error());
      } else {
        require(error == 0 || error == ENOSPC);
      }
      if (error != 0) {
        require(std::equal(before.begin(), before.end(), image.begin()));
      }
      if (error == 0 && op != 2) {
        last_append.reset();  // an append is taken back only before other changes
      }
    }

    bool metadata_seen = false;
    for (const velm::fat::WriteStep& step : volume.take_writes()) {
      require(step.offset + step.length <= image.size());
      require(!(metadata_seen && step.kind == velm::fat::StepKind::data));
      metadata_seen = metadata_seen || step.kind == velm::fat::StepKind::metadata;
      std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(step.offset), step.length,
                  shadow.begin() + static_cast<std::ptrdiff_t>(step.offset));
    }
    require(std::equal(image.begin(), image.begin() + metadata_end, shadow.begin()));
    require(volume.free_clusters() == free_clusters(image, layout));
    require(volume.free_root_entries() == free_entries(image, layout));
    require(volume.root_has_files() == !model.files().empty());
    if (const ModelFile* changed = model.find(name)) {
      check_file(volume, *changed);
    }
  }
  for (const ModelFile& file : model.files()) {
    check_file(volume, file);
  }
  require(shadow == image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(std::string_view(reinterpret_cast<const char*>(data), size));
  if (in.byte() % 2 == 0) {
    fuzz_image(in.rest());
  } else {
    fuzz_changes(in);
  }
  return 0;
}
