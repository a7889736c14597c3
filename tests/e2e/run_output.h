// Texts and checks shared by the end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/velm_process.h"
#include "support/expected_texts.h"
#include "support/scratch_directory.h"

namespace velm::e2e {

using expected::banner;
inline const std::string prompt_a = expected::prompt('A');

// Replaces the unused-space figures, which depend on the host file system,
// by N and returns them in order.
std::vector<std::string> mask_unused_figures(std::string& output);

// The name a line of a description list describes (its line end may be there or not).
std::string described_name(std::string line);

// A run in the scratch directory with drive A: mapped as given and the keys
// on standard input.
ProcessOptions options_in(const ScratchDirectory& scratch, std::vector<std::string> arguments,
                          const std::string& drive_a, std::string input);

// A scratch directory with the source files in src/ and drive A: mapped to
// disk/; the program runs inside the scratch directory.
class DriveA : public ::testing::Test {
 protected:
  void SetUp() override;
  ProcessOptions options(std::vector<std::string> arguments, std::string input = "") const;

  ScratchDirectory scratch;
  std::string source;
  std::string disk;
};

}  // namespace velm::e2e
