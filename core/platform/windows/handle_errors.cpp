#include "core/platform/handle_errors.hpp"

#include <string>

namespace zenthor::platform {
namespace {

constexpr int kNotRegularFile = 1;
constexpr int kLinkRefused = 2;

// The C runtime has no text for ELOOP ("Unknown error"): a refused link gets the words Linux
// gives it, and still compares equal to std::errc::too_many_symbolic_link_levels.
class HandleCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "zenthor.handle"; }
  std::string message(int code) const override {
    return code == kLinkRefused ? "Too many levels of symbolic links" : "not a regular file";
  }
  std::error_condition default_error_condition(int code) const noexcept override {
    if (code == kLinkRefused) return std::errc::too_many_symbolic_link_levels;
    return {code, *this};
  }
};

const HandleCategory& handle_category() {
  static const HandleCategory category;
  return category;
}

}  // namespace

std::error_code link_refused() { return {kLinkRefused, handle_category()}; }
bool is_link_refused(const std::error_code& code) { return code == link_refused(); }

std::error_code not_regular_file() { return {kNotRegularFile, handle_category()}; }
bool is_not_regular_file(const std::error_code& code) { return code == not_regular_file(); }

}  // namespace zenthor::platform
