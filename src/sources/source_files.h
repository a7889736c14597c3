// Finding the files that velm may distribute.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "os/platform.h"

namespace velm {

// The file path names when it is a regular file (links followed) whose name
// on the disk may be distributed; nullopt otherwise.
std::optional<FileStatus> find_file(Files& files, const std::string& path);

// What find_file finds for each of `paths`, into `found` (resized to as many): the paths of one
// directory that follow one another are looked at relative to it, opened once; with `threads`,
// the later half of many paths on a second thread.
void find_files(Files& files, Threads* threads, std::span<const std::string> paths,
                std::vector<std::optional<FileStatus>>& found);

}  // namespace velm
