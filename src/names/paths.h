// A path's directory and the name in it, and joining them again. On Linux
// '/' alone separates directories: a backslash or a colon is a character of
// a name like any other.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velm {

// The directory of a path, up to and including its last '/', or "" when it
// has none: a view into path.
std::string_view directory_of(std::string_view path);

// The last component of a path: the name a file gets on the disk.
std::string file_name_of(std::string_view path);

// The name a path word gives the folder it names: its last component, a
// '/' at its end not counting; nullopt when it has none of its own ('.',
// '..', '/', a word ending in "/." or "/..").
std::optional<std::string_view> folder_name_of(std::string_view word);

// name in directory ("" is the working directory), with a '/' between them
// when directory does not end with one.
std::string join_path(std::string_view directory, std::string_view name);

}  // namespace velm
