// The line a description list holds for a name, and an entry put in its
// place: a list describes each file once, so a new entry for a name the list
// already holds takes the place of the old line instead of following it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velm {

// Whether two names are one name on the disk that holds the list.
using SameName = std::function<bool(std::string_view, std::string_view)>;

// The name a line of a list names, as the lookup reads it: after the blanks
// and tabs that begin the line, up to the next blank or tab, or between the
// double quotes it begins with; carriage returns are not read, and a zero
// byte ends the line's text. Nothing for a line that names no file.
std::optional<std::string> line_name(std::string_view line);

// The list's bytes with entry in the place of the first line, before any
// 0x1A byte, whose name is the entry's (as same_name compares them): the
// line from its first byte to its line end, which stays as it was; every
// other byte of the list stays too. Nothing when no line names it.
// The entry with `name` in it made `new_name`: the name it begins with (in
// its quotes, which a name with blanks gets), else the first place the
// name stands in it; the entry as it is when it holds the name nowhere.
std::string entry_renamed(std::string_view entry, std::string_view name, std::string_view new_name);

std::optional<std::string> with_line_replaced(std::string_view list, std::string_view entry,
                                              const SameName& same_name);

}  // namespace velm
