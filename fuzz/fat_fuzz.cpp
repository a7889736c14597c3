// The FAT12 code on arbitrary bytes and on random changes to a blank disk.
//
// Input: one byte choosing the mode. Even: the rest is an image; it opens
// or is refused (EINVAL, EUCLEAN), never read out of bounds, and one that
// opens takes folders, writes, appends and take-backs in its root and in
// folders of its own and ours, and still passes the check on open after.
// Odd: the next byte chooses a format, the rest is a sequence of changes to
// a blank disk of it (files written, planned, appended to and taken back,
// folders made, each in a folder made before), each checked against a
// plain model of the tree, with the free counts recounted from the image,
// the check on open passed, and the image rebuilt from the reported writes
// alone.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fat/blank_image.h"
#include "fat/dir_entry.h"
#include "fat/fat12.h"
#include "fat/folder_room.h"
#include "fat/layout.h"
#include "fat/names.h"
#include "fat/volume.h"
#include "support/volume_testing.h"

namespace {

using velm::fat::Folder;
using velm::fat::Lookup;
using velm::fat::Volume;
using velm::fat::testing::bytes;

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

bool one_of(int error, std::initializer_list<int> allowed) {
  return std::find(allowed.begin(), allowed.end(), error) != allowed.end();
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

// Writes, an append and its take-back in the folder, each failing only as
// a disk of that content may make it fail.
void write_into(Volume& volume, Folder folder) {
  const std::string contents = "velm was here";
  const int written =
      volume.write_file(folder, "FUZZ.TXT", contents.size(), bytes(contents), when).error();
  require(one_of(written, {0, ENOSPC, EACCES, EISDIR}));
  if (written == 0) {
    const auto back = volume.read_file(folder, "fuzz.txt");
    require(back.ok() && std::string(back->begin(), back->end()) == contents);
  }
  const auto undo = volume.append(folder, "DESCRIPT.ION", bytes(contents), when);
  require(one_of(undo.error(), {0, ENOSPC, EACCES, EISDIR}));
  if (undo.ok()) {
    require(volume.last_byte(folder, "DESCRIPT.ION").value_or(0) == contents.back());
    require(volume.take_back(folder, "DESCRIPT.ION", *undo).ok());
  }
}

void fuzz_image(std::string_view input) {
  std::vector<std::uint8_t> image(input.begin(), input.end());
  const std::vector<std::uint8_t> given = image;
  velm::Result<Volume> opened = Volume::open(image);
  if (!opened.ok()) {
    require(one_of(opened.error(), {EINVAL, EUCLEAN}));
    require(image == given);
    return;
  }
  Volume& volume = *opened;
  const velm::fat::Layout layout = velm::fat::read_layout(image).value();
  require(volume.free_clusters() == free_clusters(image, layout));
  require(volume.free_clusters() <= volume.total_clusters());
  // Folders the seeds hold, and new ones.
  for (const char* path : {"DIR", "DIR/SUB", "Long folder name"}) {
    const velm::Result<Folder> found = volume.find_folder(path);
    require(one_of(found.error(), {0, ENOENT, ENOTDIR}));
    if (found.ok()) {
      write_into(volume, *found);
    }
  }
  const velm::Result<Folder> made = volume.make_folder("FUZZ DIR/Inner folder", when);
  require(one_of(made.error(), {0, ENOSPC, ENOTDIR}));
  if (made.ok()) {
    write_into(volume, *made);
    require(volume.find_folder("fuzz dir/INNER FOLDER").value() == *made);
  }
  write_into(volume, Folder());
  require(volume.free_clusters() == free_clusters(image, layout));
  require(Volume::open(image).ok());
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

struct ModelEntry {
  std::string name;
  bool folder = false;
  std::uint32_t size = 0;
  std::optional<std::string> contents;  // none for a file only planned
};

struct ModelFolder {
  std::string path;  // "" for the root
  Folder handle;
  std::vector<ModelEntry> entries;

  ModelEntry* find(std::string_view name) {
    for (ModelEntry& entry : entries) {
      if (velm::fat::same_fat_name(entry.name, name)) {
        return &entry;
      }
    }
    return nullptr;
  }
  void remove(std::string_view name) {
    std::erase_if(entries,
                  [&](const ModelEntry& e) { return velm::fat::same_fat_name(e.name, name); });
  }
};

// The file reads back, and is found under its name in ASCII capitals too.
void check_file(const Volume& volume, const ModelFolder& folder, const ModelEntry& file) {
  if (file.folder) {
    return;
  }
  const auto back = volume.read_file(folder.handle, file.name);
  require(back.ok() && back->size() == file.size);
  if (file.contents) {
    require(std::string(back->begin(), back->end()) == *file.contents);
  }
  require(volume.read_file(folder.handle, velm::fat::short_name_key(file.name)).ok());
}

struct LastAppend {
  std::size_t folder = 0;
  std::string name;
  velm::fat::AppendUndo undo;
  std::uint8_t attributes = 0;  // of the file before, when the append did not make it
  std::uint32_t size = 0;
};

void fuzz_changes(Input in) {
  // The small formats fill up soonest; they have both cluster sizes.
  constexpr unsigned small_formats[] = {160, 180, 320, 360};
  const velm::fat::Geometry& geometry =
      *velm::fat::floppy_format(small_formats[in.byte() % std::size(small_formats)]);
  const velm::fat::Layout layout = velm::fat::layout_of(geometry);
  std::vector<std::uint8_t> image = velm::fat::blank_image(geometry, 1);
  std::vector<std::uint8_t> shadow = image;  // what the reported writes give
  std::vector<std::uint8_t> scratch;
  Volume volume = Volume::open(image).value();
  std::vector<ModelFolder> folders = {ModelFolder{}};
  std::optional<LastAppend> last_append;
  const auto metadata_end = static_cast<std::ptrdiff_t>(layout.data_offset());

  for (int changes = 0; changes < 48 && !in.empty(); ++changes) {
    const std::uint8_t op = in.byte() % 5;
    const std::size_t at = in.byte() % folders.size();
    const std::string name = name_from(in);
    const std::uint8_t size_low = in.byte();
    const std::uint8_t size_high = in.byte();
    const std::uint32_t size = (size_low | size_high << 8) % (12 * 1024);
    const std::string data(size, static_cast<char>('a' + changes % 26));
    const std::vector<std::uint8_t> before = image;
    const velm::Status valid = velm::fat::check_name(name);
    ModelEntry* existing = folders[at].find(name);
    const Folder folder = folders[at].handle;
    // What a new entry of the name costs, as the packing rule asks it.
    const std::optional<std::uint32_t> growth =
        volume.room(folder).growth(velm::fat::entries_for_name(name));
    const std::uint32_t free_before = volume.free_clusters();
    int error = 0;
    if (op <= 1) {
      const bool plan = op == 1;
      error = volume
                  .write_file(folder, name, size,
                              plan ? std::span<const std::uint8_t>() : bytes(data), when)
                  .error();
      if (error == 0) {
        if (existing) {
          existing->size = size;
          existing->contents = plan ? std::nullopt : std::optional<std::string>(data);
        } else {
          require(growth &&
                  free_before - volume.free_clusters() == *growth + layout.clusters_for(size));
          folders[at].entries.push_back(
              {name, false, size, plan ? std::nullopt : std::optional<std::string>(data)});
        }
      }
    } else if (op == 2) {
      const std::string line = data.substr(0, size % 700);
      const velm::Result<Lookup> was = volume.look_up(folder, name);
      const auto undo = volume.append(folder, name, bytes(line), when);
      error = undo.error();
      if (error == 0) {
        require(undo->created == (existing == nullptr));
        require(existing || (growth && free_before - volume.free_clusters() ==
                                           *growth + layout.clusters_for(
                                                         static_cast<std::uint32_t>(line.size()))));
        if (existing) {
          require(undo->previous_size == existing->size);
          if (existing->contents) {
            *existing->contents += line;
          }
          existing->size += static_cast<std::uint32_t>(line.size());
        } else {
          folders[at].entries.push_back(
              {name, false, static_cast<std::uint32_t>(line.size()), line});
        }
        last_append = {at, name, *undo, was->attributes(), was->size()};
      }
    } else if (op == 3 && last_append) {
      const LastAppend& last = *last_append;
      ModelFolder& in_folder = folders[last.folder];
      require(volume.take_back(in_folder.handle, last.name, last.undo).ok());
      ModelEntry* file = in_folder.find(last.name);
      require(file != nullptr);
      if (last.undo.created) {
        in_folder.remove(last.name);
      } else {
        const Lookup now = volume.look_up(in_folder.handle, last.name).value();
        require(now.attributes() == last.attributes && now.size() == last.size);
        file->size = last.undo.previous_size;
        if (file->contents) {
          file->contents->resize(last.undo.previous_size);
        }
      }
      last_append.reset();
    } else if (op == 4) {
      const velm::Result<Folder> made =
          volume.make_folder(folders[at].path + (folders[at].path.empty() ? "" : "/") + name, when);
      error = made.error();
      if (!valid.ok()) {
        require(error == valid.error());
      } else if (existing && !existing->folder) {
        require(error == ENOTDIR);
      } else if (existing) {
        require(error == 0 && volume.take_writes().empty());
      } else if (error == 0) {
        require(growth && free_before - volume.free_clusters() == *growth + 1);
        folders[at].entries.push_back({name, true, 0, std::nullopt});
        folders.push_back(
            {folders[at].path + (folders[at].path.empty() ? "" : "/") + name, *made, {}});
      }
    }
    const bool failed = error != 0;
    if (op == 4 && error == ENOTDIR) {
      error = 0;
    }
    if (op <= 2) {
      if (!valid.ok()) {
        require(error == valid.error());
      } else if (existing && existing->folder) {
        require(error == EISDIR);
        error = 0;
      } else {
        require(error == 0 || error == ENOSPC);
      }
      if (error == 0 && op != 2) {
        last_append.reset();  // an append is taken back only before other changes
      }
    }
    if (op == 4 && error == 0) {
      last_append.reset();
    }
    if (failed) {
      require(image == before);
    }

    bool metadata_seen = false;
    for (const velm::fat::WriteStep& step : volume.take_writes()) {
      require(step.offset + step.length <= image.size());
      require(!(metadata_seen && !velm::fat::is_metadata(step.kind)));
      metadata_seen = metadata_seen || velm::fat::is_metadata(step.kind);
      const std::span<const std::uint8_t> written = velm::fat::bytes_of(step, image, scratch);
      std::copy(written.begin(), written.end(),
                shadow.begin() + static_cast<std::ptrdiff_t>(step.offset));
    }
    require(std::equal(image.begin(), image.begin() + metadata_end, shadow.begin()));
    require(volume.free_clusters() == free_clusters(image, layout));
    require(volume.free_root_entries() == free_entries(image, layout));
    require(volume.root_has_files() == !folders.front().entries.empty());
    require(Volume::open(image).ok());
    for (const ModelEntry& entry : folders[at].entries) {
      check_file(volume, folders[at], entry);
    }
  }
  for (const ModelFolder& folder : folders) {
    require(volume.find_folder(folder.path).value() == folder.handle);
    for (const ModelEntry& entry : folder.entries) {
      check_file(volume, folder, entry);
    }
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
