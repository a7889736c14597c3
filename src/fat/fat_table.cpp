#include "fat/fat_table.h"

#include <algorithm>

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

// mtools refuses a disk ("Cluster # at N too big") where an entry from 3
// to the cluster count, exclusive, holds the number of the last cluster; so
// only the entries it does not check lead there.
bool FatTable::may_lead_to_last(std::uint32_t from) const {
  constexpr std::uint32_t first_checked = 3;
  return from < first_checked || from >= layout_.clusters;
}

bool FatTable::find_free(std::uint32_t count, std::vector<std::uint32_t>& found,
                         const std::vector<bool>& keep_apart, std::uint32_t linked_from,
                         std::span<const std::uint32_t> chosen) const {
  found.clear();
  if (std::uint64_t{count} + chosen.size() > free_) {
    return false;
  }
  found.reserve(count);
  const std::uint32_t end = static_cast<std::uint32_t>(entries_.size());
  std::uint32_t c = hint_;
  bool last_passed = false;  // free, but not reachable from the cluster before it
  for (std::uint32_t looked = 0; found.size() < count && looked < layout_.clusters; ++looked) {
    const std::uint32_t partner = c ^ 1;
    const bool apart = keep_apart.empty() || partner >= end || !keep_apart[partner];
    if (entries_[c] == free_cluster && apart &&
        std::find(chosen.begin(), chosen.end(), c) == chosen.end()) {
      if (c + 1 < end || may_lead_to_last(found.empty() ? linked_from : found.back())) {
        found.push_back(c);
      } else {
        last_passed = true;
      }
    }
    c = c + 1 == end ? first_cluster : c + 1;
  }
  // The last cluster may still begin the chain: its own entry, which leads
  // on, is one mtools does not check.
  if (last_passed && found.size() + 1 == count && may_lead_to_last(linked_from)) {
    found.insert(found.begin(), end - 1);
  }
  return found.size() == count;
}

void FatTable::link(std::span<const std::uint32_t> clusters) {
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    set(clusters[i],
        i + 1 < clusters.size() ? static_cast<std::uint16_t>(clusters[i + 1]) : end_of_chain);
  }
  if (!clusters.empty()) {
    const std::uint32_t next = clusters.back() + 1;
    hint_ = next == entries_.size() ? first_cluster : next;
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
