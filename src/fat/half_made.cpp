#include "fat/half_made.h"

#include <algorithm>
#include <cerrno>

#include "fat/bytes.h"
#include "fat/dir_entry.h"
#include "fat/fat12.h"
#include "fat/fat_table.h"
#include "fat/layout.h"
#include "fat/long_name_reader.h"

namespace velm::fat {
namespace {

constexpr std::uint16_t lowest_end_mark = 0xFF8;
constexpr std::uint16_t bad_cluster = 0xFF7;
constexpr char dot_name[] = ".          ";
constexpr char dot_dot_name[] = "..         ";

bool dot_entry(entry::ConstBytes bytes) {
  return std::equal(bytes.begin(), bytes.begin() + short_name_length, dot_name) ||
         std::equal(bytes.begin(), bytes.begin() + short_name_length, dot_dot_name);
}

// One pass over the directory tree, changing the image in memory and
// logging each change; the FAT in memory follows.
class Clearing {
 public:
  Clearing(std::span<std::uint8_t> image, const Layout& layout)
      : image_(image),
        layout_(layout),
        fat_(image, layout),
        claimed_(first_cluster + layout.clusters, false) {}

  Status run() {
    // Directories still to look through: the root (no clusters), then folders by their chains.
    std::vector<std::vector<std::uint32_t>> pending = {{}};
    while (!pending.empty()) {
      const std::vector<std::uint32_t> folder = std::move(pending.back());
      pending.pop_back();
      if (const Status read = read_directory(folder, pending); !read.ok()) {
        return read;
      }
    }
    // The long-name parts go first: nothing reaches them.
    std::vector<std::uint32_t> ends;
    for (const std::uint32_t last : cut_after_) {
      fat_.set(last, end_of_chain);
      ends.push_back(last);
    }
    fat_.record(ends, log_);
    std::vector<std::uint32_t> freed;
    for (std::uint32_t c = first_cluster; c < first_cluster + layout_.clusters; ++c) {
      const std::uint16_t value = fat_.entry(c);
      if (!claimed_[c] && value != free_cluster && value != bad_cluster) {
        fat_.set(c, free_cluster);
        freed.push_back(c);
      }
    }
    fat_.record(freed, log_);
    same_copies();
    return {};
  }

  std::vector<WriteStep> writes() { return log_.take(); }

 private:
  std::uint64_t slot_offset(const std::vector<std::uint32_t>& clusters, std::uint32_t slot) const {
    if (clusters.empty()) {
      return layout_.root_offset() + std::uint64_t{slot} * directory_entry_bytes;
    }
    const std::uint32_t per_cluster = layout_.cluster_bytes() / directory_entry_bytes;
    return layout_.cluster_offset(clusters[slot / per_cluster]) +
           std::uint64_t{slot % per_cluster} * directory_entry_bytes;
  }

  entry::Bytes bytes_at(std::uint64_t offset) {
    return entry::Bytes(image_.subspan(offset, directory_entry_bytes));
  }

  void free_entries(const std::vector<std::uint64_t>& offsets) {
    for (const std::uint64_t offset : offsets) {
      bytes_at(offset)[entry::name] = entry::deleted_mark;
      log_.add(offset, directory_entry_bytes, StepKind::metadata);
    }
  }

  // The chain from start claimed, its length; `keep` clusters at most (0: all), the cluster
  // that must then end it noted. EUCLEAN when it leaves the data clusters, loops or meets
  // another.
  Result<std::uint32_t> claim(std::uint32_t start, std::uint32_t keep,
                              std::vector<std::uint32_t>* chain = nullptr) {
    std::uint32_t length = 0;
    for (std::uint32_t c = start;;) {
      if (!fat_.data_cluster(c) || claimed_[c]) {
        return fail(EUCLEAN);
      }
      claimed_[c] = true;
      ++length;
      if (chain != nullptr) {
        chain->push_back(c);
      }
      const std::uint16_t next = fat_.entry(c);
      if (next >= lowest_end_mark) {
        return length;
      }
      if (keep != 0 && length == keep) {
        // What follows belongs to no file: freed with the clusters no chain reaches.
        cut_after_.push_back(c);
        return length;
      }
      c = next;
    }
  }

  Status read_directory(const std::vector<std::uint32_t>& clusters,
                        std::vector<std::vector<std::uint32_t>>& pending) {
    const std::uint32_t slots = clusters.empty()
                                    ? layout_.root_entries
                                    : static_cast<std::uint32_t>(clusters.size()) *
                                          (layout_.cluster_bytes() / directory_entry_bytes);
    LongNameReader reader;
    std::vector<std::uint32_t> run;  // the long-name entries since the last other entry
    std::vector<std::uint64_t> orphans;
    const auto orphan_run = [&](std::uint32_t before) {
      for (const std::uint32_t slot : run) {
        if (slot < before) {
          orphans.push_back(slot_offset(clusters, slot));
        }
      }
      run.clear();
      reader.reset();
    };
    for (std::uint32_t slot = 0; slot < slots; ++slot) {
      const entry::ConstBytes bytes = bytes_at(slot_offset(clusters, slot));
      if (bytes[entry::name] == entry::end_mark) {
        break;
      }
      if (bytes[entry::name] == entry::deleted_mark) {
        orphan_run(slot + 1);
        continue;
      }
      if (long_entry(bytes)) {
        reader.read(bytes, slot);
        run.push_back(slot);
        continue;
      }
      const std::uint8_t attributes = bytes[entry::attributes];
      const bool named = (attributes & entry::volume_label) == 0 && !dot_entry(bytes);
      std::uint32_t first = slot;
      if (named && !run.empty() && reader.name_for(bytes, first).empty()) {
        first = slot;
      }
      orphan_run(first);
      if (!named) {
        continue;
      }
      const std::uint32_t start = get16(bytes, entry::first_cluster);
      const std::uint32_t size = get32(bytes, entry::size);
      if ((attributes & entry::directory) != 0) {
        std::vector<std::uint32_t> chain;
        if (const Result<std::uint32_t> length = claim(start, 0, &chain); !length.ok()) {
          return fail(length.error());
        }
        pending.push_back(std::move(chain));
      } else if (size == 0) {
        if (start != 0) {
          return fail(EUCLEAN);
        }
      } else {
        const std::uint32_t need = layout_.clusters_for(size);
        const Result<std::uint32_t> length = claim(start, need);
        if (!length.ok() || *length < need) {
          return fail(EUCLEAN);
        }
      }
    }
    orphan_run(slots);
    free_entries(orphans);
    return {};
  }

  // Every copy of the FAT as the first.
  void same_copies() {
    const std::size_t bytes = std::size_t{layout_.sectors_per_fat} * sector_bytes;
    const auto first = image_.begin() + static_cast<std::ptrdiff_t>(layout_.fat_offset(0));
    for (std::uint32_t copy = 1; copy < layout_.fat_count; ++copy) {
      const auto at = image_.begin() + static_cast<std::ptrdiff_t>(layout_.fat_offset(copy));
      if (!std::equal(first, first + static_cast<std::ptrdiff_t>(bytes), at)) {
        std::copy_n(first, bytes, at);
        log_.add(layout_.fat_offset(copy), bytes, StepKind::metadata);
      }
    }
  }

  std::span<std::uint8_t> image_;
  Layout layout_;
  FatTable fat_;
  std::vector<bool> claimed_;
  std::vector<std::uint32_t> cut_after_;  // the last clusters of chains longer than their file
  WriteLog log_;
};

}  // namespace

Result<std::vector<WriteStep>> clear_half_made(std::span<std::uint8_t> image) {
  const Result<Layout> layout = read_layout(image);
  if (!layout.ok()) {
    return fail(layout.error());
  }
  // Worked out on a copy: a damaged volume is left exactly as it was.
  std::vector<std::uint8_t> copy(image.begin(), image.end());
  Clearing clearing(copy, *layout);
  if (const Status cleared = clearing.run(); !cleared.ok()) {
    return fail(cleared.error());
  }
  std::vector<WriteStep> steps = clearing.writes();
  for (const WriteStep& step : steps) {
    std::copy_n(copy.begin() + static_cast<std::ptrdiff_t>(step.offset), step.length,
                image.begin() + static_cast<std::ptrdiff_t>(step.offset));
  }
  return steps;
}

}  // namespace velm::fat
