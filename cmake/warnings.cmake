# Warnings for every target of the project (not for third-party code).
add_library(zenthor_warnings INTERFACE)
target_compile_options(zenthor_warnings INTERFACE -Wall -Wextra -Wpedantic)

# CI builds treat every warning as an error (scripts/test.sh turns this on).
option(ZENTHOR_WERROR "Treat warnings as errors" OFF)
if(ZENTHOR_WERROR)
  target_compile_options(zenthor_warnings INTERFACE -Werror)
endif()
