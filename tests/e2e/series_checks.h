// What the images of a series must hold, worked out from the copy log: the
// checks the image tests share.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/image_run.h"

namespace velm::e2e {

// The files of each disk as the log names them, with the contents of the
// sources and, when any of them has an entry, the disk's description list:
// the entries in the order the files went onto the disk.
std::vector<Files> expected_disks(const std::vector<std::vector<std::string>>& logged,
                                  const Files& sources, const Files& entries = {});

// Every source is named once in the log, under one disk or another.
::testing::AssertionResult each_placed_once(const std::vector<std::vector<std::string>>& logged,
                                            const Files& sources);

}  // namespace velm::e2e
