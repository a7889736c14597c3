// A block device the system has not mounted, filled as a floppy image
// against the in-memory machine; the judges check the image it ends with.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "drives/device_drive.h"
#include "support/device_machine.h"
#include "support/disk_calls.h"
#include "support/judges.h"

namespace velm {
namespace {

using namespace device_machine;

using RawDevice = fat::testing::JudgedTest;

// A device missing from the mount table takes the files as an image. One the
// system mounted after velm read the table is refused (opened exclusively),
// and a write that fails loses the disk: nothing more goes onto it.
TEST_F(RawDevice, FilesGoOntoTheDeviceAsAnImage) {
  struct Case {
    const char* name;
    bool mounted_meanwhile = false;
    int write_error = 0;  // of every write to the device
    int load_error = 0;
    // What the copy sees, and finishing the disk (which writes the line a failed copy left).
    int copy_error_seen = 0;
    int finish_error_seen = 0;
    std::map<std::string, std::string> files = {};  // what the disk holds at the end
  };
  const std::vector<Case> cases = {
      {.name = "written",
       .files = {{"DESCRIPT.ION", "MAIN.C the program\r\n"}, {"MAIN.C", "main"}}},
      {.name = "mounted meanwhile", .mounted_meanwhile = true, .load_error = EBUSY},
      {.name = "a write fails",
       .write_error = EIO,
       .copy_error_seen = EIO,
       .finish_error_seen = EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform = machine();
    if (c.mounted_meanwhile) {
      platform.mounted_devices.insert(device);
    }
    if (c.write_error != 0) {
      platform.failing_writes[device] = c.write_error;
    }
    DeviceDrive drive(platform, 'A', format_kb);
    Result<std::unique_ptr<Disk>> disk = load_disk(drive, 1);
    ASSERT_EQ(disk.error(), c.load_error);
    if (c.load_error == 0) {
      // The line goes onto the device with its file.
      EXPECT_TRUE(put_line(**disk, "MAIN.C the program").ok());
      EXPECT_EQ(copy_in(**disk, {"/src/MAIN.C", 4}, "MAIN.C").error(), c.copy_error_seen);
      EXPECT_EQ((*disk)->finish().error(), c.finish_error_seen);
    }
    EXPECT_TRUE(fat::testing::holds_exactly(image_on_device(platform), c.files));
  }
}

}  // namespace
}  // namespace velm
