# One interface target that carries the warning flags for every target.
add_library(velm_warnings INTERFACE)
target_compile_options(velm_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(VELM_WARNINGS_AS_ERRORS)
  target_compile_options(velm_warnings INTERFACE -Werror)
endif()
