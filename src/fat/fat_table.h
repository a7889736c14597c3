// The file allocation table of a volume: decoded once, then kept in memory
// and in every copy of the image at once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "fat/layout.h"
#include "fat/write_log.h"

namespace velm::fat {

class FatTable {
 public:
  // Decodes the first copy.
  FatTable(std::span<std::uint8_t> image, const Layout& layout);

  std::uint16_t entry(std::uint32_t cluster) const { return entries_[cluster]; }
  // True for a number of a data cluster.
  bool data_cluster(std::uint32_t value) const {
    return value >= first_cluster && value < entries_.size();
  }
  std::uint32_t free_count() const { return free_; }

  // Sets an entry in memory and in every copy.
  void set(std::uint32_t cluster, std::uint16_t value);
  // The clusters of the chain from start, in order, up to its end, a value
  // that is no data cluster, or as many clusters as the volume has.
  std::vector<std::uint32_t> chain(std::uint32_t start) const;
  // `count` free clusters into `found`, as choose_free_clusters
  // (cluster_choice.h) chooses them from where the last allocation ended.
  bool find_free(std::uint32_t count, std::vector<std::uint32_t>& found,
                 const std::vector<bool>& keep_apart = {}, std::uint32_t linked_from = 0,
                 std::span<const std::uint32_t> chosen = {}) const;
  // Chains the clusters in their order, the last one ending the chain.
  void link(std::span<const std::uint32_t> clusters);
  // Logs the FAT bytes of these entries, each copy in turn. Entries 2k and
  // 2k+1 share a byte, so each pair is written whole.
  void record(std::span<const std::uint32_t> clusters, WriteLog& log) const;
  // Logs the entries of the new clusters, `fresh` and `others`, that share
  // no bytes with the entry of `last`: those go with the link from `last`.
  void record_apart(std::uint32_t last, std::span<const std::uint32_t> fresh,
                    std::span<const std::uint32_t> others, WriteLog& log) const;
  // Makes `last` lead to `next` and logs its entry's bytes.
  void link_from(std::uint32_t last, std::uint32_t next, WriteLog& log);
  // Both in turn: a chain reaches a cluster only once the cluster's own
  // entry is on the disk. `fresh` is chained already.
  void link_on(std::uint32_t last, std::span<const std::uint32_t> fresh,
               std::span<const std::uint32_t> others, WriteLog& log) {
    record_apart(last, fresh, others, log);
    link_from(last, fresh.front(), log);
  }

 private:
  // Sets the entry in memory only, the free count with it.
  void put(std::uint32_t cluster, std::uint16_t value);
  // Sets the entry in one copy of the table.
  static void write_entry(std::uint8_t* table, std::uint32_t cluster, std::uint16_t value);

  // A volume has one or two FATs (read_layout refuses others).
  static constexpr std::uint32_t most_copies = 2;

  std::span<std::uint8_t> image_;
  Layout layout_;
  // The first byte of each copy in the image: every entry set goes into
  // each, without working out where they lie each time.
  std::array<std::uint8_t*, most_copies> copies_{};
  // True when the copies held the same bytes when the volume was opened:
  // since every change goes into each, they still do.
  bool copies_agree_ = true;
  std::vector<std::uint16_t> entries_;  // every entry, the two reserved ones included
  std::uint32_t free_ = 0;
  std::uint32_t hint_ = first_cluster;
};

}  // namespace velm::fat
