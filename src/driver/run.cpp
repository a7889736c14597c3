#include "driver/run.h"

#include "driver/disk_loop.h"
#include "driver/run_state.h"
#include "driver/start_up.h"
#include "packing/analysis.h"
#include "packing/file_table_create.h"
#include "platform/command_words.h"

namespace velm {

int run(const std::vector<std::string>& given, Platform& platform) {
  RunState state;
  state.words = command_words(platform, given);
  if (const std::optional<int> code = start_up(state, platform)) {
    return *code;
  }
  if (const std::optional<int> code = create_file_table(state, platform)) {
    return *code;
  }
  analyse_files(state, platform);
  return run_disk_loop(state, platform);
}

}  // namespace velm
