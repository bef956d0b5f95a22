#include "core/foundation/error.hpp"

#include <cerrno>

#include "core/foundation/unicode_text.hpp"

namespace zenthor {

Error::Error(std::string cause, std::optional<std::error_code> code)
    : cause_(std::move(cause)), code_(code) {}

Error Error::system(std::error_code code) { return Error(code.message(), code); }

Error Error::from_errno(int err) { return system(std::error_code(err, std::generic_category())); }

Error Error::context(std::string message) && {
  contexts_.push_back(std::move(message));
  return std::move(*this);
}

Error Error::context(std::string message) const& {
  Error copy = *this;
  return std::move(copy).context(std::move(message));
}

std::string Error::to_string() const {
  std::string text;
  for (auto it = contexts_.rbegin(); it != contexts_.rend(); ++it) {
    text += *it;
    text += ": ";
  }
  text += cause_;
  // Causes quote bytes from files and the network; whoever shows or writes the text gets it valid.
  return replace_invalid_utf8(text);
}

}  // namespace zenthor
