#include "core/platform/handle_errors.hpp"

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

// The same portable code as on Linux, so that callers compare and word it alike.
std::error_code link_refused() {
  return std::make_error_code(std::errc::too_many_symbolic_link_levels);
}
bool is_link_refused(const std::error_code& code) { return code == link_refused(); }

std::error_code not_regular_file() { return {1, handle_category()}; }
bool is_not_regular_file(const std::error_code& code) { return code == not_regular_file(); }

}  // namespace zenthor::platform
