// A disk read into the restored set: a FAT image through velm's own FAT
// code, pure over its bytes; a mounted disk through the host's files.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "os/platform.h"
#include "restore/restored_set.h"

namespace velm {

// Every file and folder of the image, each folder's lists first; the set told of disk `number`
// already. EINVAL or EUCLEAN when the image is no FAT12 volume velm reads (Volume::open), and
// nothing of it is read.
Status read_image(std::span<std::uint8_t> image, Clock& clock, RestoredSet& set);

// Every file and folder below the directory, each folder's lists first (a description list in
// any letter case); errno when the directory cannot be listed. Folders that cannot be read are
// warned of through `report`.
Status read_directory(Files& files, const std::string& directory, RestoredSet& set,
                      RestoreReport& report);

}  // namespace velm
