// Description lists as files: their name, the files that are never
// distributed, finding a list in any letter case and appending a line to it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "os/platform.h"

namespace velm {

inline constexpr std::string_view description_list_name = "DESCRIPT.ION";

// A spelling of the description list's name: DESCRIPT.ION in any letter case.
bool is_description_list(std::string_view name);

// Of two spellings of the list's name in one directory, whether velm reads
// the list spelled `a` rather than the one spelled `b`: the same one every
// time, whatever the order of a listing (DESCRIPT.ION itself before any
// other).
bool reads_list_before(std::string_view a, std::string_view b);

// A name on the disk that velm never distributes as a file of its own: a
// hidden name (a leading dot) or a description list in any letter case.
bool is_never_distributed(std::string_view name);

// For directories listed already (by velm's own pattern expansion), the
// spellings of the list's name each listing held: a look for the list there
// need not list the directory again.
using ListSpellings = std::unordered_map<std::string, std::vector<std::string>>;

// Path of the description list in dir ("" = the working directory),
// DESCRIPT.ION preferred over other letter cases; nullopt when there is none.
// `listed` holds the spellings a listing of dir gave, when it was listed.
std::optional<std::string> find_description_list(Files& files, const std::string& dir,
                                                 const std::vector<std::string>* listed = nullptr);

// The bytes that append entry to a list as one line: the entry with a
// carriage return and line feed, a line feed inside it written as CR LF too,
// and a CR LF first when the list so far (its last byte: list_end) does not
// end with a line end, so that the entry starts a line of its own. A list
// that ends with a 0x1A byte gets the entry behind it.
std::string description_line(std::string_view entry, std::string_view list_end = {});

// Appends entry as one line at the end of the file (a list or none); errno
// when that fails.
Result<Appended> append_text_line(Files& files, const std::string& path, std::string_view line);

}  // namespace velm
