#pragma once

#include <cstdint>
#include <string>

namespace zenthor {

// The three colours of the footer's status message.
enum class StatusColour { Success, Warning, Error };

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// success 104,214,122; warning 255,176,0; error 255,92,74 (full opacity).
constexpr Rgb status_rgb(StatusColour colour) {
  switch (colour) {
    case StatusColour::Success:
      return {104, 214, 122};
    case StatusColour::Warning:
      return {255, 176, 0};
    case StatusColour::Error:
      return {255, 92, 74};
  }
  return {};
}

// One line in the footer. A new message replaces the old one; nothing is queued.
struct StatusMessage {
  std::string text;
  StatusColour colour = StatusColour::Success;
  friend bool operator==(const StatusMessage&, const StatusMessage&) = default;
};

}  // namespace zenthor
