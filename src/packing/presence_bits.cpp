#include "packing/presence_bits.h"

#include <bit>

namespace velm {

void PresenceBits::assign(std::size_t places) {
  places_ = places;
  levels_.clear();
  std::size_t words = (places + word_bits - 1) / word_bits;
  do {
    words = words == 0 ? 1 : words;
    levels_.emplace_back(words, 0);
    words = (words + word_bits - 1) / word_bits;
  } while (levels_.back().size() > 1);
}

void PresenceBits::set(std::size_t place) {
  for (std::vector<std::uint64_t>& level : levels_) {
    std::uint64_t& word = level[place / word_bits];
    const bool was_empty = word == 0;
    word |= std::uint64_t{1} << (place % word_bits);
    if (!was_empty) {
      return;
    }
    place /= word_bits;
  }
}

void PresenceBits::reset(std::size_t place) {
  for (std::vector<std::uint64_t>& level : levels_) {
    std::uint64_t& word = level[place / word_bits];
    word &= ~(std::uint64_t{1} << (place % word_bits));
    if (word != 0) {
      return;
    }
    place /= word_bits;
  }
}

std::size_t PresenceBits::next_at(std::size_t level, std::size_t place) const {
  const std::vector<std::uint64_t>& words = levels_[level];
  const std::size_t at = place / word_bits;
  if (at >= words.size()) {
    return static_cast<std::size_t>(-1);
  }
  if (const std::uint64_t word = words[at] & (~std::uint64_t{0} << (place % word_bits));
      word != 0) {
    return at * word_bits + static_cast<std::size_t>(std::countr_zero(word));
  }
  if (level + 1 == levels_.size()) {
    return static_cast<std::size_t>(-1);
  }
  const std::size_t next_word = next_at(level + 1, at + 1);
  if (next_word == static_cast<std::size_t>(-1)) {
    return next_word;
  }
  return next_word * word_bits + static_cast<std::size_t>(std::countr_zero(words[next_word]));
}

std::size_t PresenceBits::prev_at(std::size_t level, std::size_t place) const {
  const std::vector<std::uint64_t>& words = levels_[level];
  const std::size_t at = place / word_bits;
  const std::size_t bit = place % word_bits;
  const std::uint64_t below =
      bit + 1 == word_bits ? ~std::uint64_t{0} : (std::uint64_t{1} << (bit + 1)) - 1;
  if (const std::uint64_t word = words[at] & below; word != 0) {
    return at * word_bits + word_bits - 1 - static_cast<std::size_t>(std::countl_zero(word));
  }
  if (level + 1 == levels_.size() || at == 0) {
    return static_cast<std::size_t>(-1);
  }
  const std::size_t prev_word = prev_at(level + 1, at - 1);
  if (prev_word == static_cast<std::size_t>(-1)) {
    return prev_word;
  }
  return prev_word * word_bits + word_bits - 1 -
         static_cast<std::size_t>(std::countl_zero(words[prev_word]));
}

std::size_t PresenceBits::find_prev(std::size_t place) const {
  if (places_ == 0) {
    return places_;
  }
  const std::size_t found = prev_at(0, place < places_ ? place : places_ - 1);
  return found < places_ ? found : places_;
}

std::size_t PresenceBits::find_next(std::size_t place) const {
  if (place >= places_) {
    return places_;
  }
  const std::size_t found = next_at(0, place);
  return found < places_ ? found : places_;
}

std::size_t PresenceBits::memory_bytes() const {
  std::size_t bytes = 0;
  for (const std::vector<std::uint64_t>& level : levels_) {
    bytes += level.capacity() * sizeof(std::uint64_t);
  }
  return bytes;
}

}  // namespace velm
