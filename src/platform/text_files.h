// Description lists as text files: found by name in any letter case,
// read without carriage returns up to a 0x1A byte, appended line by line
// with carriage return and line feed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace velm {

inline constexpr std::string_view description_list_name = "DESCRIPT.ION";

// Path of the description list in dir ("" = the working directory),
// DESCRIPT.ION preferred over other letter cases; nullopt when there is none.
std::optional<std::string> find_description_list(Platform& platform, const std::string& dir);

// Contents as a text stream reads them: carriage returns dropped, ending at
// the first 0x1A byte; nullopt when the file cannot be read.
std::optional<std::string> read_text_file(Platform& platform, const std::string& path);

// Appends line with a carriage return and line feed at the end of the file,
// a line feed inside it written as CR LF too; 0 or errno.
int append_text_line(Platform& platform, const std::string& path, std::string_view line);

}  // namespace velm
