#include <cstring>
#include <string>
#include <vector>

#include "driver/run.h"
#include "os/linux_platform.h"
#include "os/standard_descriptors.h"
#include "report/messages.h"

int main(int argc, char** argv) {
  // Before anything is opened, so that no file takes descriptor 0, 1 or 2.
  const velm::Status standard = velm::open_closed_standard_descriptors();
  velm::LinuxPlatform platform;
  if (!standard) {
    platform.write_error(velm::messages::null_device_failed(std::strerror(standard.error())));
    return 1;
  }
  return velm::run(std::vector<std::string>(argv, argv + argc), platform);
}
