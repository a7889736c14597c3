#include "restore/disk_readers.h"

#include <cerrno>
#include <vector>

#include "descriptions/list_file.h"
#include "descriptions/piece_records.h"
#include "fat/fat_time.h"
#include "fat/volume.h"
#include "names/paths.h"
#include "os/temporary_file.h"
#include "report/messages.h"

namespace velm {

namespace {

std::string below(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

// What the image reader walks: the volume, its bytes and the clock that reads its times.
class ImageWalk {
 public:
  ImageWalk(const fat::Volume& volume, std::span<const std::uint8_t> image, Clock& clock,
            RestoredSet& set)
      : volume_(volume), image_(image), clock_(clock), set_(set) {}

  void folder(fat::Folder folder, const std::string& path) {
    const std::vector<fat::Entry> entries = volume_.entries(folder);
    std::string descriptions;
    std::int64_t descriptions_modified = 0;
    std::string pieces;
    for (const fat::Entry& entry : entries) {
      if (entry.folder) {
        continue;
      }
      if (is_description_list(entry.name)) {
        descriptions = text_of(entry);
        descriptions_modified = seconds_of(entry);
      } else if (entry.name == piece_list_name) {
        pieces = text_of(entry);
      }
    }
    set_.folder_lists(path, descriptions, descriptions_modified, pieces);
    for (const fat::Entry& entry : entries) {
      if (entry.folder || is_description_list(entry.name) || entry.name == piece_list_name) {
        continue;
      }
      const std::vector<fat::WriteStep> runs = volume_.entry_runs(entry);
      set_.file(path, entry.name, entry.size, seconds_of(entry),
                [&](const PieceReader& read) { return data_of(entry, runs, read); });
    }
    for (const fat::Entry& entry : entries) {
      if (!entry.folder) {
        continue;
      }
      const std::string inner = below(path, entry.name);
      if (set_.enter_folder(inner, seconds_of(entry))) {
        this->folder(volume_.folder_of(entry), inner);
      }
    }
  }

 private:
  std::int64_t seconds_of(const fat::Entry& entry) {
    const fat::LocalTime time = fat::time_of_stamp(entry.date, entry.time);
    return clock_.seconds_of_local(
        {time.year, time.month, time.day, time.hour, time.minute, time.second});
  }

  // The bytes of the file's clusters up to its size; EIO when its chain is shorter (the volume
  // was checked when it was opened, so only a damaged one can be).
  Status data_of(const fat::Entry& entry, const std::vector<fat::WriteStep>& runs,
                 const PieceReader& read) const {
    std::uint64_t left = entry.size;
    for (const fat::WriteStep& run : runs) {
      if (left == 0) {
        break;
      }
      const std::uint64_t part = std::min(left, run.length);
      if (!read(std::string_view(reinterpret_cast<const char*>(image_.data()) + run.offset,
                                 static_cast<std::size_t>(part)))) {
        return {};
      }
      left -= part;
    }
    return left == 0 ? Status() : fail(EIO);
  }

  std::string text_of(const fat::Entry& entry) const {
    std::string text;
    (void)data_of(entry, volume_.entry_runs(entry), [&](std::string_view part) {
      text.append(part);
      return true;
    });
    return text;
  }

  const fat::Volume& volume_;
  std::span<const std::uint8_t> image_;
  Clock& clock_;
  RestoredSet& set_;
};

}  // namespace

Status read_image(std::span<std::uint8_t> image, Clock& clock, RestoredSet& set) {
  const Result<fat::Volume> volume = fat::Volume::open(image);
  if (!volume) {
    return fail(volume.error());
  }
  ImageWalk walk(*volume, image, clock, set);
  walk.folder(fat::Folder(), "");
  return {};
}

namespace {

class DirectoryWalk {
 public:
  DirectoryWalk(Files& files, RestoredSet& set, RestoreReport& report)
      : files_(files), set_(set), report_(report) {}

  Status folder(const std::string& directory, const std::string& path) {
    if (files_.stat_path(directory).kind != FileKind::directory) {
      return fail(ENOTDIR);
    }
    std::vector<DirectoryEntry> entries = files_.list_directory(directory);
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    std::string list_name;
    for (const DirectoryEntry& entry : entries) {
      if (is_description_list(entry.name) &&
          (list_name.empty() || reads_list_before(entry.name, list_name))) {
        list_name = entry.name;
      }
    }
    const FileStatus list =
        list_name.empty() ? FileStatus{} : files_.stat_path(join_path(directory, list_name));
    set_.folder_lists(path, list_name.empty() ? std::string() : text(directory, list_name),
                      list.modified, text(directory, std::string(piece_list_name)));
    std::vector<std::string> folders;
    for (const DirectoryEntry& entry : entries) {
      // A copy a run was making when it was stopped: no file of the set.
      if (entry.name == piece_list_name || is_description_list(entry.name) ||
          is_temporary_name(entry.name)) {
        continue;
      }
      const std::string full = join_path(directory, entry.name);
      const FileStatus status = files_.stat_path(full);
      if (status.kind == FileKind::directory) {
        folders.push_back(entry.name);
      } else if (status.kind == FileKind::regular) {
        set_.file(path, entry.name, status.size, status.modified,
                  [&](const PieceReader& read) { return files_.read_pieces(full, read); });
      }
    }
    for (const std::string& name : folders) {
      const std::string full = join_path(directory, name);
      const std::string inner = below(path, name);
      if (set_.enter_folder(inner, files_.stat_path(full).modified)) {
        if (const Status read = folder(full, inner); !read) {
          report_.warn(messages::cannot_read_directory(full, read.error()));
        }
      }
    }
    return {};
  }

 private:
  std::string text(const std::string& directory, const std::string& name) {
    std::string read;
    (void)files_.read_pieces(join_path(directory, name), [&](std::string_view part) {
      read.append(part);
      return true;
    });
    return read;
  }

  Files& files_;
  RestoredSet& set_;
  RestoreReport& report_;
};

}  // namespace

Status read_directory(Files& files, const std::string& directory, RestoredSet& set,
                      RestoreReport& report) {
  return DirectoryWalk(files, set, report).folder(directory, "");
}

}  // namespace velm
