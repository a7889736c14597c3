#include "platform/linux_platform.h"

#include <cerrno>

namespace velm {

// Placeholder until the Linux layer is written.
LinuxPlatform::LinuxPlatform(std::string mount_table_path) : mount_table_path_(std::move(mount_table_path)) {}
LinuxPlatform::~LinuxPlatform() = default;
std::string LinuxPlatform::executable_path() { return {}; }
std::string LinuxPlatform::current_directory() { return {}; }
std::optional<std::string> LinuxPlatform::environment(const std::string&) { return std::nullopt; }
FileStatus LinuxPlatform::stat_path(const std::string&) { return {}; }
std::vector<std::string> LinuxPlatform::list_directory(const std::string&) { return {}; }
std::optional<std::string> LinuxPlatform::read_file(const std::string&) { return std::nullopt; }
int LinuxPlatform::append_file(const std::string&, std::string_view) { return ENOSYS; }
std::string LinuxPlatform::mount_table() { return {}; }
Allocation LinuxPlatform::query_allocation(const std::string&) { return {ENOSYS, 0, 0}; }
int LinuxPlatform::copy_file(const std::string&, const std::string&) { return ENOSYS; }
int LinuxPlatform::open_log(const std::string&) { return -1; }
bool LinuxPlatform::write_log(int, std::string_view) { return false; }
int LinuxPlatform::read_key() { return -1; }
void LinuxPlatform::write_console(std::string_view) {}

}  // namespace velm
