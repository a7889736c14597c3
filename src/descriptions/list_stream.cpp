/*
 * Feeds the pieces that a read hands out to a scanner, and finishes the scan only when the read
 * reports success.
 */
#include "descriptions/list_stream.h"

namespace velm {

bool scan_list(const std::function<Status(const PieceReader& piece)>& read, ListScanner& scanner) {
  bool any_read = false;
  const Status status = read([&](std::string_view piece) {
    // Empty pieces do not count: a read that fails after nothing else gives false.
    any_read = any_read || !piece.empty();
    return scanner.feed(piece);
  });
  if (!status && !any_read) {
    return false;
  }
  if (status) {
    scanner.finish();
  }
  return true;
}

}  // namespace velm
