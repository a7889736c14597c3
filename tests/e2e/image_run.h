// For the end-to-end runs onto floppy images: a scratch directory in memory
// where there is one, and the judges of dosfstools and mtools on the images.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "e2e/velm_process.h"
#include "support/judges.h"
#include "support/scratch_directory.h"

namespace velm::e2e {

using Files = std::map<std::string, std::string>;  // name on the disk -> contents

// /dev/shm when it can be written, else "" (the default parent, /tmp).
std::string memory_parent();

// The names the copy log puts under each disk, disk 1 first; a record of a
// failed copy keeps its warning. Fails the test on a log of another shape.
std::vector<std::vector<std::string>> disks_in_log(const std::string& log);

// The image file passes fat::testing::holds_exactly; a failure names the file.
::testing::AssertionResult image_holds_exactly(const std::string& image, const Files& files);

using fat::testing::minfo_fields;

// The name a pattern with one number field gives `number` ("disk%02d.img", 3: "disk03.img").
std::string numbered(const char* pattern, std::size_t number);

// mformat -f KB -C makes a blank image and mcopy puts the files on it, in
// this order: the image a user brings.
::testing::AssertionResult make_image_with_mtools(
    const std::string& image, unsigned kb,
    const std::vector<std::pair<std::string, std::string>>& files);

// A scratch directory (in memory where there is one) with the sources in
// src/; skips when a judge is missing. The program runs in the scratch
// directory with drive A: mapped to `mapping`.
class ImageRun : public fat::testing::JudgedTest {
 protected:
  ProcessOptions options(std::vector<std::string> arguments, const std::string& mapping,
                         std::string input = "") const;
  // Runs the program with no input, given two minutes (trees and pieces over many images).
  ProcessResult run(std::vector<std::string> arguments, const std::string& mapping) const;
  // The images of a numbered series that exist, from the first on.
  std::vector<std::string> images(const std::string& pattern) const;
  // Writes src/name and returns its path word, "src/name".
  std::string source_file(const std::string& name, const std::string& contents) const;
  std::string path(const std::string& name) const { return scratch / name; }
  std::string log() const { return file_text(scratch / "copy.log"); }

  ScratchDirectory scratch{memory_parent()};
  std::string source = scratch.path() + "/src";
};

}  // namespace velm::e2e
