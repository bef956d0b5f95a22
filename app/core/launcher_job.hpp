#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "core/foundation/channel.hpp"
#include "core/foundation/wakeup.hpp"

namespace zenthor {

// What each of the launcher's jobs offers whoever decides which of them may run at once.
// Everything is called on the GUI thread.
class LauncherJob {
 public:
  virtual ~LauncherJob() = default;

  // True while the job, or a cancelled run of it, still holds what it works on.
  virtual bool running() const = 0;
  // Asks the job to stop and returns at once; what the screen shows changes as a cancel from the
  // screen changes it.
  virtual void cancel() = 0;
  // Takes the job's events as a frame would until the job has ended, for at most `at_most`.
  // True once it has ended.
  virtual bool wait_for_end(std::chrono::milliseconds at_most) = 0;
};

// Wakes a job's waiter when the job sends an event, and lets the waiter sleep in between.
class JobWake {
 public:
  template <typename T>
  void listen_to(Receiver<T>& events) const {
    events.set_on_send([wakeup = wakeup_] { wakeup->notify(); });
  }

  // Calls `poll` until `ended` holds, for at most `at_most`; between tries it sleeps until an
  // event comes, or a short while for what sends none (a program's end). True once ended.
  bool poll_until(std::chrono::milliseconds at_most, const std::function<void()>& poll,
                  const std::function<bool()>& ended) const;

 private:
  std::shared_ptr<Wakeup> wakeup_ = std::make_shared<Wakeup>();
};

}  // namespace zenthor
