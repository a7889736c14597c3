#include <string>
#include <vector>

#include "driver/run.h"
#include "os/linux_platform.h"

int main(int argc, char** argv) {
  velm::LinuxPlatform platform;
  return velm::run(std::vector<std::string>(argv, argv + argc), platform);
}
