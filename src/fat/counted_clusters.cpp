#include "fat/counted_clusters.h"

#include <algorithm>

#include "fat/cluster_choice.h"
#include "fat/fat12.h"

namespace velm::fat {

namespace {

// Calls f(first, count) for each run of consecutive clusters, in the order given.
template <typename F>
void for_each_run(std::span<const std::uint32_t> clusters, const F& f) {
  for (std::size_t i = 0; i < clusters.size();) {
    std::size_t j = i + 1;
    while (j < clusters.size() && clusters[j] == clusters[j - 1] + 1) {
      ++j;
    }
    f(clusters[i], static_cast<std::uint32_t>(j - i));
    i = j;
  }
}

}  // namespace

std::vector<std::uint32_t> ClusterChain::clusters() const {
  std::vector<std::uint32_t> all;
  all.reserve(length_);
  for (const ClusterRun& run : runs_) {
    for (std::uint32_t c = run.first; c < run.end(); ++c) {
      all.push_back(c);
    }
  }
  return all;
}

void ClusterChain::extend(std::span<const std::uint32_t> clusters) {
  for_each_run(clusters, [&](std::uint32_t first, std::uint32_t count) {
    if (!runs_.empty() && runs_.back().end() == first) {
      runs_.back().count += count;
    } else {
      runs_.push_back({first, count});
    }
    length_ += count;
  });
}

void ClusterChain::cut(std::uint32_t count) {
  while (length_ > count) {
    ClusterRun& last = runs_.back();
    const std::uint32_t drop = std::min(last.count, length_ - count);
    last.count -= drop;
    length_ -= drop;
    if (last.count == 0) {
      runs_.pop_back();
    }
  }
}

CountedClusters::CountedClusters(std::uint32_t clusters)
    : clusters_(clusters),
      free_{ClusterRun{first_cluster, clusters}},
      free_count_(clusters),
      hint_(first_cluster) {}

std::pair<std::uint32_t, std::uint32_t> CountedClusters::free_from(std::uint32_t c) const {
  // The first run that ends after c.
  const auto run =
      std::upper_bound(free_.begin(), free_.end(), c,
                       [](std::uint32_t at, const ClusterRun& r) { return at < r.end(); });
  if (run == free_.end()) {
    return {first_cluster + clusters_, first_cluster + clusters_};
  }
  return {std::max(c, run->first), run->end()};
}

bool CountedClusters::find_free(std::uint32_t count, std::vector<std::uint32_t>& found,
                                const std::vector<bool>& keep_apart, std::uint32_t linked_from,
                                std::span<const std::uint32_t> chosen) const {
  return choose_free_clusters(
      count, found, hint_, clusters_, free_count_, [&](std::uint32_t c) { return free_from(c); },
      keep_apart, linked_from, chosen);
}

void CountedClusters::take(std::span<const std::uint32_t> clusters) {
  for_each_run(clusters, [&](std::uint32_t first, std::uint32_t count) {
    // Free clusters lie in one run: it loses them, in two parts or fewer.
    const auto run =
        std::upper_bound(free_.begin(), free_.end(), first,
                         [](std::uint32_t at, const ClusterRun& r) { return at < r.end(); });
    const ClusterRun before{run->first, first - run->first};
    const ClusterRun after{first + count, run->end() - (first + count)};
    if (before.count > 0 && after.count > 0) {
      *run = before;
      free_.insert(run + 1, after);
    } else if (before.count > 0) {
      *run = before;
    } else if (after.count > 0) {
      *run = after;
    } else {
      free_.erase(run);
    }
    free_count_ -= count;
  });
  if (!clusters.empty()) {
    hint_ = hint_after(clusters.back(), clusters_);
  }
}

void CountedClusters::release(std::span<const std::uint32_t> clusters) {
  std::vector<std::uint32_t> sorted(clusters.begin(), clusters.end());
  std::sort(sorted.begin(), sorted.end());
  for_each_run(sorted, [&](std::uint32_t first, std::uint32_t count) {
    auto at = std::lower_bound(free_.begin(), free_.end(), first,
                               [](const ClusterRun& r, std::uint32_t c) { return r.first < c; });
    at = free_.insert(at, ClusterRun{first, count});
    if (at + 1 != free_.end() && at->end() == (at + 1)->first) {
      at->count += (at + 1)->count;
      free_.erase(at + 1);
    }
    if (at != free_.begin() && (at - 1)->end() == at->first) {
      (at - 1)->count += at->count;
      free_.erase(at);
    }
    free_count_ += count;
  });
}

void CountedClusters::look_from_start() { hint_ = first_cluster; }

}  // namespace velm::fat
