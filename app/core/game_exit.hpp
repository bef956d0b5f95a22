#pragma once

#include <cstdint>
#include <string>

namespace zenthor {

// "exit code: {n}" in decimal, or in hexadecimal with "0x" when the code's top bit is set (an
// exception code of a crashed program).
std::string exit_status_text(std::uint32_t code);

}  // namespace zenthor
