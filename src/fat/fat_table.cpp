#include "fat/fat_table.h"

#include <algorithm>
#include <cstring>

#include "fat/cluster_choice.h"

namespace velm::fat {
namespace {

constexpr std::uint32_t entries_per_pair = 2;
constexpr std::uint32_t bytes_per_pair = 3;

}  // namespace

FatTable::FatTable(std::span<std::uint8_t> image, const Layout& layout)
    : image_(image), layout_(layout), entries_(first_cluster + layout.clusters) {
  for (std::uint32_t copy = 0; copy < layout.fat_count && copy < most_copies; ++copy) {
    copies_[copy] = image.data() + layout.fat_offset(copy);
  }
  // Three bytes hold two entries: the first the low twelve bits, the
  // second the high twelve. The entries are free (0) to begin with, so
  // blocks of pairs whose bytes are all zeros, most of a blank disk's or a
  // sparse one's, are passed over.
  const std::uint8_t* const first = copies_[0];
  const auto count = static_cast<std::uint32_t>(entries_.size());
  const std::uint32_t pairs = count / entries_per_pair;
  constexpr std::uint32_t block_pairs = 8;  // 24 bytes: three words
  for (std::uint32_t pair = 0; pair < pairs;) {
    const std::uint32_t end = std::min(pair + block_pairs, pairs);
    if (end - pair == block_pairs) {
      std::array<std::uint64_t, 3> words{};
      std::memcpy(words.data(), first + std::size_t{pair} * bytes_per_pair, sizeof words);
      if ((words[0] | words[1] | words[2]) == 0) {
        pair = end;
        continue;
      }
    }
    for (; pair < end; ++pair) {
      const std::uint8_t* const at = first + std::size_t{pair} * bytes_per_pair;
      const std::uint32_t bits = at[0] | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16;
      entries_[pair * entries_per_pair] = static_cast<std::uint16_t>(bits & fat12_entry_mask);
      entries_[pair * entries_per_pair + 1] = static_cast<std::uint16_t>(bits >> 12);
    }
  }
  if (count % entries_per_pair != 0) {
    entries_[count - 1] =
        read_fat12_entry(std::span<const std::uint8_t>(first, fat12_bytes(count)), count - 1);
  }
  free_ = static_cast<std::uint32_t>(
      std::count(entries_.begin() + first_cluster, entries_.end(), free_cluster));
  const std::size_t table_bytes = std::size_t{layout.sectors_per_fat} * sector_bytes;
  for (std::uint32_t copy = 1; copy < layout.fat_count; ++copy) {
    copies_agree_ = copies_agree_ && std::equal(first, first + table_bytes, copies_[copy],
                                                copies_[copy] + table_bytes);
  }
}

void FatTable::put(std::uint32_t cluster, std::uint16_t value) {
  std::uint16_t& entry = entries_[cluster];
  free_ = free_ + static_cast<std::uint32_t>(value == free_cluster) -
          static_cast<std::uint32_t>(entry == free_cluster);
  entry = value;
}

void FatTable::write_entry(std::uint8_t* table, std::uint32_t cluster, std::uint16_t value) {
  // As write_fat12_entry, keeping the half byte of the neighbour.
  std::uint8_t* const bytes = table + fat12_entry_offset(cluster);
  if (cluster % 2 == 0) {
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>((bytes[1] & 0xF0) | (value >> 8 & 0x0F));
  } else {
    bytes[0] = static_cast<std::uint8_t>((bytes[0] & 0x0F) | (value << 4 & 0xF0));
    bytes[1] = static_cast<std::uint8_t>(value >> 4);
  }
}

void FatTable::set(std::uint32_t cluster, std::uint16_t value) {
  put(cluster, value);
  for (std::uint32_t copy = 0; copy < layout_.fat_count; ++copy) {
    write_entry(copies_[copy], cluster, value);
  }
}

std::vector<std::uint32_t> FatTable::chain(std::uint32_t start) const {
  std::vector<std::uint32_t> clusters;
  // The size limit ends a chain that loops back on itself, which would otherwise be followed
  // forever.
  for (std::uint32_t c = start; data_cluster(c) && clusters.size() < layout_.clusters;
       c = entries_[c]) {
    clusters.push_back(c);
  }
  return clusters;
}

bool FatTable::find_free(std::uint32_t count, std::vector<std::uint32_t>& found,
                         const std::vector<bool>& keep_apart, std::uint32_t linked_from,
                         std::span<const std::uint32_t> chosen) const {
  const auto end = static_cast<std::uint32_t>(entries_.size());
  const auto free_from = [&](std::uint32_t c) {
    while (c < end && entries_[c] != free_cluster) {
      ++c;
    }
    return std::pair(c, c + 1);
  };
  return choose_free_clusters(count, found, hint_, layout_.clusters, free_, free_from, keep_apart,
                              linked_from, chosen);
}

void FatTable::link(std::span<const std::uint32_t> clusters) {
  if (clusters.empty()) {
    return;
  }
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    put(clusters[i],
        i + 1 < clusters.size() ? static_cast<std::uint16_t>(clusters[i + 1]) : end_of_chain);
  }
  // The first copy pair by pair from the entries, which it always equals;
  // the others as copies of its bytes, where they agreed with it.
  std::uint8_t* const first = copies_[0];
  std::size_t low = fat12_bytes(static_cast<std::uint32_t>(entries_.size()));
  std::size_t high = 0;
  std::uint32_t last_pair = 0;  // entries 0 and 1, which no chain holds
  for (const std::uint32_t c : clusters) {
    // A chain's clusters mostly follow one another: each pair once.
    if (c / entries_per_pair == last_pair) {
      continue;
    }
    last_pair = c / entries_per_pair;
    const std::uint32_t even = c / entries_per_pair * entries_per_pair;
    const std::size_t at = std::size_t{c / entries_per_pair} * bytes_per_pair;
    if (even + 1 < entries_.size()) {
      const std::uint32_t pair = entries_[even] | std::uint32_t{entries_[even + 1]} << 12;
      first[at] = static_cast<std::uint8_t>(pair);
      first[at + 1] = static_cast<std::uint8_t>(pair >> 8);
      first[at + 2] = static_cast<std::uint8_t>(pair >> 16);
      high = std::max(high, at + bytes_per_pair);
    } else {
      write_entry(first, c, entries_[c]);
      high = std::max(high, at + 2);
    }
    low = std::min(low, at);
  }
  for (std::uint32_t copy = 1; copy < layout_.fat_count; ++copy) {
    if (copies_agree_) {
      std::copy(first + low, first + high, copies_[copy] + low);
    } else {
      for (const std::uint32_t c : clusters) {
        write_entry(copies_[copy], c, entries_[c]);
      }
    }
  }
  hint_ = hint_after(clusters.back(), layout_.clusters);
}

void FatTable::record(std::span<const std::uint32_t> clusters, WriteLog& log) const {
  if (!log.is_on()) {
    return;
  }
  const std::uint64_t table_bytes = std::uint64_t{layout_.sectors_per_fat} * sector_bytes;
  for (std::uint32_t copy = 0; copy < layout_.fat_count; ++copy) {
    const std::uint64_t base = layout_.fat_offset(copy);
    for (const std::uint32_t c : clusters) {
      // Logs the whole pair, since its middle byte belongs to both entries: cluster 7 is in pair
      // 3, bytes 9 to 11. The end is clipped so that a pair cut off by the table's end stays
      // inside it.
      const std::uint64_t start = std::uint64_t{c / entries_per_pair} * bytes_per_pair;
      const std::uint64_t end = std::min(start + bytes_per_pair, table_bytes);
      log.add(base + start, end - start, StepKind::metadata);
    }
  }
}

void FatTable::record_apart(std::uint32_t last, std::span<const std::uint32_t> fresh,
                            std::span<const std::uint32_t> others, WriteLog& log) const {
  std::vector<std::uint32_t> apart;
  for (const auto clusters : {fresh, others}) {
    for (const std::uint32_t c : clusters) {
      // Skips clusters that share a pair with last, because logging that pair would take in last's
      // entry too.
      if (c / entries_per_pair != last / entries_per_pair) {
        apart.push_back(c);
      }
    }
  }
  record(apart, log);
}

void FatTable::link_from(std::uint32_t last, std::uint32_t next, WriteLog& log) {
  set(last, static_cast<std::uint16_t>(next));
  record(std::span(&last, 1), log);
}

}  // namespace velm::fat
