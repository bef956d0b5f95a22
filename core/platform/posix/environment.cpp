/*
 * Reads an environment variable into a copy; an unset variable gives nothing, and a set but empty
 * one gives an empty string.
 */
#include "core/platform/environment.hpp"

#include <cstdlib>
#include <string>

namespace zenthor::platform {

std::optional<std::string> env_var(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace zenthor::platform
