#pragma once

// A window nobody sees, for programs that draw the real screens without watching what the
// application asks of its window (the screenshot renderer, the frame benchmark).

#include <chrono>
#include <string_view>

#include "app/core/window.hpp"

namespace zenthor::test {

class QuietWindow final : public Window {
 public:
  void close() override {}
  void hide() override {}
  void show() override {}
  void restore_and_focus() override {}
  void request_frame_after(std::chrono::milliseconds) override {}
  void set_clipboard(std::string_view) override {}
  void open_url(std::string_view) override {}
};

}  // namespace zenthor::test
