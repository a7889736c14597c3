/*
 * Feeds ranges to a fresh log case by case and compares the steps it gives back.
 */
#include "fat/write_log.h"

#include <gtest/gtest.h>

namespace velm::fat {
namespace {

using enum StepKind;

TEST(FatWriteLog, JoinsOnlyWhatFollowsOnInOrder) {
  struct Case {
    const char* name;
    std::vector<WriteStep> added;
    std::vector<WriteStep> steps;
  };
  const Case cases[] = {
      {.name = "adjacent, same kind",
       .added = {{0, 512, data}, {512, 512, data}, {1024, 100, data}},
       .steps = {{0, 1124, data}}},
      {.name = "overlapping",
       .added = {{10, 3, metadata}, {12, 3, metadata}, {12, 2, metadata}},
       .steps = {{10, 5, metadata}}},
      {.name = "a gap",
       .added = {{0, 3, metadata}, {4, 3, metadata}},
       .steps = {{0, 3, metadata}, {4, 3, metadata}}},
      {.name = "the order would change",
       .added = {{3, 3, metadata}, {0, 3, metadata}},
       .steps = {{3, 3, metadata}, {0, 3, metadata}}},
      {.name = "another kind",
       .added = {{0, 512, data}, {512, 3, metadata}},
       .steps = {{0, 512, data}, {512, 3, metadata}}},
      {.name = "empty ranges", .added = {{0, 0, data}, {7, 0, metadata}}, .steps = {}},
  };
  // In the overlapping case 10 to 13 grows to 15, and the third range ends at 14, inside it, so
  // the length stays 5. The ranges 3 to 6 and then 0 to 3 touch but stay apart, because joining
  // them would lose their order.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteLog log;
    for (const WriteStep& step : c.added) {
      log.add(step.offset, step.length, step.kind);
    }
    EXPECT_EQ(log.take(), c.steps);
    // A second take must find nothing, or steps would reach the disk twice.
    EXPECT_TRUE(log.take().empty());
  }
}

}  // namespace
}  // namespace velm::fat
