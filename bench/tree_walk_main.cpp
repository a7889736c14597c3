// The walk of a run with -r alone, over the path words given, through the
// Linux platform, read ahead on a second thread as a run reads it (with
// --one-thread first: without): for bench/tree_walk.sh to time against fpart.
// Prints what it found; exit status 1 when a directory could not be read.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "os/linux_platform.h"
#include "sources/tree_walk.h"

int main(int argc, char** argv) {
  velm::LinuxPlatform platform;
  const bool one_thread = argc > 1 && std::strcmp(argv[1], "--one-thread") == 0;
  const int first = one_thread ? 2 : 1;
  const velm::SourceTree tree =
      velm::walk_source_tree(platform, std::vector<std::string>(argv + first, argv + argc),
                             one_thread ? nullptr : &platform);
  std::size_t described = 0;
  for (const velm::WalkedFile& file : tree.files) {
    described += file.description.length != 0 ? 1 : 0;
  }
  std::printf("%zu files (%zu described), %zu folders, %zu bytes of names, %zu warnings\n",
              tree.files.size(), described, tree.folders.size() - 1, tree.names.size(),
              tree.warnings.size());
  return tree.read_failed() ? 1 : 0;
}
