// Reading a description list through a scanner, from wherever it is read.
#pragma once

#include <functional>

#include "descriptions/list_scanner.h"
#include "os/platform.h"

namespace velm {

// Reads a list, the pieces of it from `read`, into the scanner. False when
// none of it could be read (absent, unreadable, not a regular file): no
// list. A read that fails midway has handed out the entries of the lines
// before it, and the list counts as read; its last line may be cut, so it
// gives no entry.
bool scan_list(const std::function<Status(const PieceReader& piece)>& read, ListScanner& scanner);

}  // namespace velm
