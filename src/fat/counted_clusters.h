// The clusters of a counted volume (counted_volume.h): which are free, as
// runs, and the chains of its files and folders, as runs too; the free ones
// are chosen by the rule FatTable chooses them by (cluster_choice.h).
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace velm::fat {

// Consecutive clusters: `count` of them from `first`.
struct ClusterRun {
  std::uint32_t first = 0;
  std::uint32_t count = 0;

  std::uint32_t end() const { return first + count; }
  bool operator==(const ClusterRun&) const = default;
};

// A chain of clusters in the order its data follows, as runs; empty for an empty file.
class ClusterChain {
 public:
  bool empty() const { return runs_.empty(); }
  std::uint32_t length() const { return length_; }
  std::uint32_t front() const { return runs_.front().first; }
  std::uint32_t back() const { return runs_.back().end() - 1; }
  // Every cluster of it, in order.
  std::vector<std::uint32_t> clusters() const;
  // Adds the clusters at its end.
  void extend(std::span<const std::uint32_t> clusters);
  // Keeps its first `count` clusters.
  void cut(std::uint32_t count);

 private:
  std::vector<ClusterRun> runs_;
  std::uint32_t length_ = 0;
};

class CountedClusters {
 public:
  // A blank volume's `clusters` data clusters, every one free.
  explicit CountedClusters(std::uint32_t clusters);

  std::uint32_t clusters() const { return clusters_; }
  std::uint32_t free_count() const { return free_count_; }
  // As FatTable::find_free: from where the last chain taken ended.
  bool find_free(std::uint32_t count, std::vector<std::uint32_t>& found,
                 const std::vector<bool>& keep_apart = {}, std::uint32_t linked_from = 0,
                 std::span<const std::uint32_t> chosen = {}) const;
  // The free clusters become a chain, as FatTable::link makes them one: the next allocation
  // looks from past its last cluster on.
  void take(std::span<const std::uint32_t> clusters);
  // The clusters become free.
  void release(std::span<const std::uint32_t> clusters);
  // The next allocation looks from the first cluster on, as in a volume opened anew.
  void look_from_start();

 private:
  // The first free cluster from c on and the end of its run; the end of the data clusters for
  // both when there is none.
  std::pair<std::uint32_t, std::uint32_t> free_from(std::uint32_t c) const;

  std::uint32_t clusters_ = 0;
  std::vector<ClusterRun> free_;  // in order; no two touch
  std::uint32_t free_count_ = 0;
  std::uint32_t hint_ = 0;
};

}  // namespace velm::fat
