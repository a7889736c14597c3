#include "drives/drive.h"

#include <algorithm>

namespace velm {

std::vector<std::uint32_t> chart_chain(const FolderChart& chart, std::uint32_t folder) {
  std::vector<std::uint32_t> chain;
  for (std::uint32_t at = folder; at != root_folder; at = chart[at].parent) {
    chain.push_back(at);
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

}  // namespace velm
