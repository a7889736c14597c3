// The check of a volume as it is opened: what velm relies on before it
// writes on an image that others may have made. One pass over the directory
// tree, each chain followed once on a map of the clusters claimed so far:
//   - the media byte is one FAT allows, and the first FAT entry agrees;
//   - every chain that a directory entry leads to (files and folders, at
//     any depth; '.' and '..' not followed) stays within the data clusters
//     up to an end mark, loops nowhere and meets no other chain;
//   - a file's chain has the clusters its size needs, none for an empty
//     file; a folder has one cluster at least;
//   - no two files of a directory have names that one lookup finds, and no
//     entry past a directory's end mark holds anything.
// Clusters marked in use that no chain reaches (lost clusters) are no fault.
#include <cerrno>

#include "fat/bytes.h"
#include "fat/volume.h"

namespace velm::fat {
namespace {

constexpr std::uint8_t lowest_media = 0xF8;  // and 0xF0, the media byte of 1440 KB and larger
constexpr std::uint8_t media_of_large_floppies = 0xF0;
constexpr std::uint16_t lowest_end_mark = 0xFF8;

bool allowed_media(std::uint8_t media) {
  return media == media_of_large_floppies || media >= lowest_media;
}

// The first FAT entry holds the media byte, as mkfs.fat and mformat write
// it; mtools also takes 0xF9 there on a disk of 0xF0, as some formatting
// programs wrote 1440 KB disks.
bool fat_agrees(std::uint16_t first_entry, std::uint8_t media) {
  constexpr std::uint8_t media_720 = 0xF9;
  return first_entry == (media_entry_high | media) ||
         (media == media_of_large_floppies && first_entry == (media_entry_high | media_720));
}

}  // namespace

Result<std::uint32_t> Volume::claim_chain(std::uint32_t start, std::vector<bool>& claimed) const {
  std::uint32_t length = 0;
  for (std::uint32_t c = start;;) {
    if (!fat_.data_cluster(c) || claimed[c]) {
      return fail(EUCLEAN);
    }
    claimed[c] = true;
    ++length;
    const std::uint16_t next = fat_.entry(c);
    if (next >= lowest_end_mark) {
      return length;
    }
    c = next;
  }
}

Status Volume::check() {
  if (!allowed_media(layout_.media) || !fat_agrees(fat_.entry(0), layout_.media)) {
    return fail(EUCLEAN);
  }
  std::vector<bool> claimed;
  // Directories still to look through, by their index in directories_.
  std::vector<std::uint32_t> pending = {0};
  while (!pending.empty()) {
    const std::uint32_t index = pending.back();
    pending.pop_back();
    // A reference into the deque stays valid as folders are added.
    const Directory& dir = directories_[index];
    if (dir.malformed()) {
      return fail(EUCLEAN);
    }
    int fault = 0;
    dir.for_each_file([&](const EntryRun& run) {
      if (fault != 0) {
        return;
      }
      if (claimed.empty()) {
        claimed.assign(first_cluster + layout_.clusters, false);
      }
      const entry::ConstBytes bytes = dir.bytes(run.slot);
      const std::uint32_t start = get16(bytes, entry::first_cluster);
      const std::uint32_t size = get32(bytes, entry::size);
      if ((bytes[entry::attributes] & entry::directory) != 0) {
        const Result<std::uint32_t> length = claim_chain(start, claimed);
        if (!length.ok()) {
          fault = EUCLEAN;
          return;
        }
        pending.push_back(folder_at(start).id_);
      } else if (size == 0) {
        fault = start == 0 ? 0 : EUCLEAN;
      } else {
        const Result<std::uint32_t> length = claim_chain(start, claimed);
        fault = length.ok() && *length == layout_.clusters_for(size) ? 0 : EUCLEAN;
      }
    });
    if (fault != 0) {
      return fail(fault);
    }
  }
  return {};
}

}  // namespace velm::fat
