# Warnings for every target of the project (not for third-party code).
add_library(zenthor_warnings INTERFACE)
target_compile_options(zenthor_warnings INTERFACE -Wall -Wextra -Wpedantic)
