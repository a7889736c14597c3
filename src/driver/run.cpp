#include "driver/run.h"

#include "driver/run_state.h"
#include "driver/start_up.h"
#include "platform/command_words.h"

namespace velm {

int run(const std::vector<std::string>& given, Platform& platform) {
  RunState state;
  state.words = command_words(platform, given);
  if (const std::optional<int> code = start_up(state, platform)) {
    return *code;
  }
  // The analysis and the disk loop are not built yet.
  platform.write_console("\nNothing copied: the disk loop is not available in this build.\n");
  return 1;
}

}  // namespace velm
