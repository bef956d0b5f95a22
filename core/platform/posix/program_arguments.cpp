/*
 * Copies the argc strings of argv, the program name included.
 */
#include "core/platform/program_arguments.hpp"

namespace zenthor::platform {

std::vector<std::string> program_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace zenthor::platform
