#include "drives/floppy_formats.h"

#include "fat/geometry.h"

namespace velm {

bool is_floppy_format(unsigned kb) { return fat::floppy_format(kb) != nullptr; }

BlankFloppy blank_floppy(unsigned kb) {
  const fat::Geometry* geometry = fat::floppy_format(kb);
  if (geometry == nullptr) {
    return {};
  }
  return {geometry->clusters, std::uint64_t{geometry->sectors_per_cluster} * fat::sector_bytes,
          geometry->root_entries};
}

std::vector<unsigned> floppy_format_sizes() {
  std::vector<unsigned> sizes;
  for (const fat::Geometry& geometry : fat::floppy_formats()) {
    sizes.push_back(geometry.kb);
  }
  return sizes;
}

}  // namespace velm
