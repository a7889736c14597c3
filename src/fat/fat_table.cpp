#include "fat/fat_table.h"

#include <algorithm>

#include "fat/cluster_choice.h"

namespace velm::fat {
namespace {

constexpr std::uint32_t entries_per_pair = 2;
constexpr std::uint32_t bytes_per_pair = 3;

}  // namespace

FatTable::FatTable(std::span<std::uint8_t> image, const Layout& layout)
    : image_(image), layout_(layout), entries_(first_cluster + layout.clusters) {
  const std::span<const std::uint8_t> first = table(0);
  for (std::uint32_t n = 0; n < entries_.size(); ++n) {
    entries_[n] = read_fat12_entry(first, n);
    if (n >= first_cluster && entries_[n] == free_cluster) {
      ++free_;
    }
  }
}

std::span<std::uint8_t> FatTable::table(std::uint32_t copy) const {
  return image_.subspan(layout_.fat_offset(copy),
                        std::size_t{layout_.sectors_per_fat} * sector_bytes);
}

void FatTable::set(std::uint32_t cluster, std::uint16_t value) {
  const std::uint16_t old = entries_[cluster];
  if (old == free_cluster && value != free_cluster) {
    --free_;
  } else if (old != free_cluster && value == free_cluster) {
    ++free_;
  }
  entries_[cluster] = value;
  for (std::uint32_t copy = 0; copy < layout_.fat_count; ++copy) {
    write_fat12_entry(table(copy), cluster, value);
  }
}

std::vector<std::uint32_t> FatTable::chain(std::uint32_t start) const {
  std::vector<std::uint32_t> clusters;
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
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    set(clusters[i],
        i + 1 < clusters.size() ? static_cast<std::uint16_t>(clusters[i + 1]) : end_of_chain);
  }
  if (!clusters.empty()) {
    hint_ = hint_after(clusters.back(), layout_.clusters);
  }
}

void FatTable::record(std::span<const std::uint32_t> clusters, WriteLog& log) const {
  if (!log.is_on()) {
    return;
  }
  const std::uint64_t table_bytes = std::uint64_t{layout_.sectors_per_fat} * sector_bytes;
  for (std::uint32_t copy = 0; copy < layout_.fat_count; ++copy) {
    const std::uint64_t base = layout_.fat_offset(copy);
    for (const std::uint32_t c : clusters) {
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
