#include "packing/need_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

namespace velm {
namespace {

// The rows as a plain array, asked by scans: `rows` as they count, their
// groups' masks counted in (`base`: as they were given, and moved by adds).
struct Plain {
  std::vector<NeedTree::Row> rows;
  std::vector<NeedTree::Row> base;
  std::vector<std::int64_t> own;
  std::vector<NeedTree::Group> groups;
  std::vector<std::uint8_t> masks;
  std::int64_t bytes = 0;
  std::int64_t unit = 512;

  void count() {
    rows = base;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      for (std::size_t r = groups[g].begin; r < groups[g].end; ++r) {
        if ((masks[g] >> base[r].group_class & 1u) != 0) {
          if (groups[g].blocks) {
            rows[r].blocked = true;
          } else {
            ++rows[r].term;
          }
        }
      }
    }
  }
  bool in_blocking_group(std::size_t row) const {
    return std::any_of(groups.begin(), groups.end(), [&](const NeedTree::Group& g) {
      return g.blocks && row >= g.begin && row < g.end;
    });
  }
  std::int64_t need(const NeedTree::Row& r) const {
    const std::int64_t d = bytes % unit;
    return r.units + r.term + bytes / unit + (d > 0 || r.remainder > 0 ? 1 : 0) +
           (r.remainder > unit - d ? 1 : 0);
  }
  bool asked(const NeedTree::Row& r) const { return r.present && !r.blocked; }
  std::optional<std::int64_t> greatest(std::int64_t cap, std::int64_t after) const {
    std::optional<std::int64_t> best;
    for (std::size_t i = static_cast<std::size_t>(after + 1); i < rows.size(); ++i) {
      const std::int64_t n = need(rows[i]);
      if (asked(rows[i]) && n <= cap && (!best || n > *best)) {
        best = n;
      }
    }
    return best;
  }
  std::optional<std::size_t> last_of(std::int64_t low, std::int64_t high,
                                     std::int64_t after) const {
    for (std::size_t i = rows.size(); i-- > static_cast<std::size_t>(after + 1);) {
      const std::int64_t n = need(rows[i]);
      if (asked(rows[i]) && n >= low && n <= high) {
        return i;
      }
    }
    return std::nullopt;
  }
  std::optional<std::size_t> first_bare(std::int64_t units, std::int64_t after) const {
    for (std::size_t i = static_cast<std::size_t>(after + 1); i < rows.size(); ++i) {
      const NeedTree::Row& r = rows[i];
      if (asked(r) && r.remainder == 0 && r.units == own[i] && r.term == 0 && r.units == units) {
        return i;
      }
    }
    return std::nullopt;
  }
  // The rule's pass over the rows asked, when they all fit.
  std::optional<std::size_t> pick() const {
    std::optional<std::size_t> picked;
    std::int64_t best = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (asked(rows[i]) && need(rows[i]) > best) {
        picked = i;
        best = own[i];
      }
    }
    return picked;
  }
  std::optional<std::int64_t> least_term() const {
    std::optional<std::int64_t> least;
    for (const NeedTree::Row& r : rows) {
      if (asked(r) && (!least || r.term < *least)) {
        least = r.term;
      }
    }
    return least;
  }
};

struct Case {
  const char* name;
  std::size_t rows;
  std::int64_t most_units;
  int entry_percent;
  std::int64_t unit = 512;
  bool groups = false;
};

// Every query, and the rule's pick when every row fits, against a scan of
// the rows, through adds over runs of rows (terms up and down, rows blocked
// and let go), rows that leave and come back, and lists of every length:
// over one block, a few, and a tree of several levels.
TEST(NeedTree, AnswersAsAScanOfTheRows) {
  const Case cases[] = {
      {.name = "one row", .rows = 1, .most_units = 8, .entry_percent = 50},
      {.name = "part of a block", .rows = 20, .most_units = 12, .entry_percent = 30},
      {.name = "a few blocks, no entries", .rows = 100, .most_units = 40, .entry_percent = 0},
      {.name = "a few blocks, entries", .rows = 150, .most_units = 40, .entry_percent = 70},
      {.name = "many blocks", .rows = 1500, .most_units = 128, .entry_percent = 40},
      {.name = "many blocks, 1024-byte units",
       .rows = 700,
       .most_units = 20,
       .entry_percent = 60,
       .unit = 1024},
      {.name = "groups of three classes, masks moved",
       .rows = 900,
       .most_units = 30,
       .entry_percent = 40,
       .groups = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937_64 random(c.rows);
    const auto between = [&](std::int64_t low, std::int64_t high) {
      return std::uniform_int_distribution<std::int64_t>(low, high)(random);
    };
    Plain plain;
    plain.unit = c.unit;
    plain.base.resize(c.rows);
    plain.own.resize(c.rows);
    if (c.groups) {
      // A group whose classes take a cluster more, one whose classes block.
      plain.groups = {{.begin = 100, .end = 400}, {.begin = 500, .end = 517, .blocks = true}};
      plain.masks.assign(plain.groups.size(), 0);
    }
    for (std::size_t i = 0; i < c.rows; ++i) {
      NeedTree::Row& r = plain.base[i];
      const bool entry = between(0, 99) < c.entry_percent;
      plain.own[i] = between(0, c.most_units);
      // An entry of 1 byte to a unit and a half.
      const std::int64_t length = entry ? between(1, c.unit + c.unit / 2) : 0;
      r.units = plain.own[i] + length / c.unit;
      r.remainder = static_cast<std::uint16_t>(length % c.unit);
      r.present = between(0, 9) != 0;
      r.term = between(0, 3);
      r.blocked = !plain.in_blocking_group(i) && between(0, 19) == 0;
      r.group_class = static_cast<std::uint8_t>(between(0, 2));
    }
    plain.count();
    NeedTree tree;
    tree.assign(plain.base, plain.own, c.unit, {}, plain.groups);
    for (int step = 0; step < 4000; ++step) {
      const auto row = static_cast<std::size_t>(between(0, static_cast<std::int64_t>(c.rows) - 1));
      switch (between(0, 4)) {
        case 0: {
          const auto end = static_cast<std::size_t>(
              between(static_cast<std::int64_t>(row), static_cast<std::int64_t>(c.rows)));
          std::int64_t least = 3;
          bool all_blocked = true;
          bool none_blocked = true;
          bool blocking_group = false;
          for (std::size_t r = row; r < end; ++r) {
            least = std::min(least, plain.base[r].term);
            all_blocked = all_blocked && plain.base[r].blocked;
            none_blocked = none_blocked && !plain.base[r].blocked;
            blocking_group = blocking_group || plain.in_blocking_group(r);
          }
          const std::int64_t term = between(-least, 3);
          const std::int32_t blocked = blocking_group ? 0
                                       : all_blocked  ? -static_cast<std::int32_t>(between(0, 1))
                                       : none_blocked ? static_cast<std::int32_t>(between(0, 1))
                                                      : 0;
          for (std::size_t r = row; r < end; ++r) {
            plain.base[r].term += term;
            plain.base[r].blocked = plain.base[r].blocked + blocked != 0;
          }
          tree.add(row, end, term, blocked);
          break;
        }
        case 1:
          plain.base[row].present = !plain.base[row].present;
          tree.set_present(row, plain.base[row].present);
          break;
        case 2:
          if (!plain.groups.empty()) {
            const auto g = static_cast<std::size_t>(
                between(0, static_cast<std::int64_t>(plain.groups.size()) - 1));
            plain.masks[g] = static_cast<std::uint8_t>(between(0, 7));
            tree.set_mask(g, plain.masks[g]);
          }
          break;
        default:
          break;
      }
      plain.count();
      plain.bytes = between(0, 3) == 0 ? 0 : between(0, 3000);
      tree.set_list(plain.bytes);
      const std::int64_t cap = between(-1, c.most_units + 6);
      const std::int64_t after = between(-1, static_cast<std::int64_t>(c.rows) - 1);
      ASSERT_EQ(tree.greatest(cap, after), plain.greatest(cap, after)) << "step " << step;
      const std::int64_t high = between(0, c.most_units + 8);
      const std::int64_t low = between(0, high);
      const std::optional<NeedTree::Level> last = tree.last_of(low, high, after);
      ASSERT_EQ(last ? std::optional<std::size_t>(last->row) : std::nullopt,
                plain.last_of(low, high, after))
          << "step " << step;
      if (last) {
        ASSERT_EQ(last->need, plain.need(plain.rows[last->row]));
      }
      const std::int64_t units = between(0, c.most_units);
      ASSERT_EQ(tree.first_bare(units, after), plain.first_bare(units, after)) << "step " << step;
      ASSERT_EQ(tree.least_term(), plain.least_term()) << "step " << step;
      ASSERT_EQ(tree.any(), plain.pick().has_value());
      if (tree.any()) {
        ASSERT_EQ(tree.pick_of_all(), *plain.pick()) << "step " << step;
      }
    }
  }
}

}  // namespace
}  // namespace velm
