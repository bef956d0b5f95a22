#pragma once

#include <expected>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace zenthor {

// An error is a chain: one innermost cause (a system error, a library's message or one of our
// rule messages) wrapped by context messages that say what was being done. It is shown
// outermost first, the messages joined by ": ".
class Error {
 public:
  explicit Error(std::string cause, std::optional<std::error_code> code = std::nullopt);

  // A system error such as errno or a std::filesystem failure; keeps the code for callers
  // that need to tell "not found" from other failures.
  static Error system(std::error_code code);
  static Error from_errno(int err);

  // Wraps this error in one more context message (outermost so far).
  Error context(std::string message) &&;
  Error context(std::string message) const&;

  const std::string& cause() const { return cause_; }
  // Context messages, innermost first.
  const std::vector<std::string>& contexts() const { return contexts_; }
  const std::optional<std::error_code>& code() const { return code_; }

  // "outer: ...: inner: cause".
  std::string to_string() const;

  friend bool operator==(const Error&, const Error&) = default;

 private:
  std::string cause_;
  std::vector<std::string> contexts_;
  std::optional<std::error_code> code_;
};

template <typename T>
using Result = std::expected<T, Error>;

// For operations that return nothing on success.
using Status = Result<void>;

// Shorthand for returning an error: `return fail("invalid SHA256 digest");`.
inline std::unexpected<Error> fail(std::string cause) {
  return std::unexpected<Error>(Error(std::move(cause)));
}
inline std::unexpected<Error> fail(Error error) { return std::unexpected<Error>(std::move(error)); }

// Adds a context message to a failed result and passes a success through unchanged.
template <typename T>
Result<T> with_context(Result<T> result, std::string message) {
  if (!result) {
    return std::unexpected<Error>(std::move(result.error()).context(std::move(message)));
  }
  return result;
}

}  // namespace zenthor
