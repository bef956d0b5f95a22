// What a started program's handle does the same on every system: it is moved, never copied,
// and released when it goes.

#include <utility>

#include "core/platform/process.hpp"

namespace zenthor::platform {

ChildProcess::~ChildProcess() { release(); }

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, 0)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    release();
    pid_ = std::exchange(other.pid_, 0);
  }
  return *this;
}

}  // namespace zenthor::platform
