/*
 * Defines the errors the handle code reports. A refused symbolic link is the generic ELOOP code. A
 * non-regular file is code 1 in a category of its own. Each test compares against a freshly made
 * code.
 */
#include "core/platform/handle_errors.hpp"

#include <cerrno>
#include <string>

namespace zenthor::platform {
namespace {

class HandleCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "zenthor.handle"; }
  std::string message(int) const override { return "not a regular file"; }
};

const HandleCategory& handle_category() {
  static const HandleCategory category;
  return category;
}

}  // namespace

std::error_code link_refused() { return {ELOOP, std::generic_category()}; }
bool is_link_refused(const std::error_code& code) { return code == link_refused(); }

// The category's message ignores the value, so any code in it reads "not a regular file"; equality
// needs both category and value to match, so no generic code ever compares equal.
std::error_code not_regular_file() { return {1, handle_category()}; }
bool is_not_regular_file(const std::error_code& code) { return code == not_regular_file(); }

}  // namespace zenthor::platform
