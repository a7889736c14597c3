#include "packing/least_tree.h"

#include <algorithm>

namespace velm {

void LeastTree::assign(std::size_t places) {
  places_ = places;
  leaves_ = 1;
  while (leaves_ < places) {
    leaves_ *= 2;
  }
  least_.assign(2 * leaves_, none);
}

void LeastTree::set(std::size_t place, std::int64_t value) {
  std::size_t node = leaves_ + place;
  least_[node] = value;
  for (node /= 2; node >= 1; node /= 2) {
    const std::int64_t least = std::min(least_[2 * node], least_[2 * node + 1]);
    if (least_[node] == least) {
      break;
    }
    least_[node] = least;
  }
}

std::size_t LeastTree::first_at_most(std::size_t place, std::int64_t bound) const {
  if (place >= places_) {
    return places_;
  }
  // Up from the leaf while the ranges to the right of the path hold nothing at most the bound,
  // then down into the first that does.
  std::size_t node = leaves_ + place;
  if (least_[node] <= bound) {
    return place;
  }
  for (;;) {
    // The next range to the right: climb while node is a right child.
    while (node % 2 == 1) {
      node /= 2;
      if (node == 0) {
        return places_;
      }
    }
    ++node;
    if (least_[node] <= bound) {
      break;
    }
  }
  while (node < leaves_) {
    node = least_[2 * node] <= bound ? 2 * node : 2 * node + 1;
  }
  const std::size_t found = node - leaves_;
  return found < places_ ? found : places_;
}

}  // namespace velm
