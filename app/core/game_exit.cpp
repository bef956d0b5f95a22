/*
 * Turns a process exit code into status text, hexadecimal when its top bit is set.
 */
#include "app/core/game_exit.hpp"

#include <array>
#include <charconv>

namespace zenthor {

std::string exit_status_text(std::uint32_t code) {
  // For example, 3221225477 has its top bit set and prints as "exit code: 0xc0000005".
  const bool exception_code = (code & 0x80000000u) != 0;
  std::array<char, 16> digits{};
  auto [end, ec] =
      std::to_chars(digits.data(), digits.data() + digits.size(), code, exception_code ? 16 : 10);
  (void)ec;  // 16 characters always hold a 32-bit number
  return std::string("exit code: ") + (exception_code ? "0x" : "") +
         std::string(digits.data(), end);
}

}  // namespace zenthor
