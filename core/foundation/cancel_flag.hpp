#pragma once

#include <atomic>
#include <memory>

namespace zenthor {

// The one value shared both ways between the GUI thread and a job: a request to stop early.
// Copies share the same flag.
class CancelFlag {
 public:
  CancelFlag() : flag_(std::make_shared<std::atomic<bool>>(false)) {}

  void cancel() const { flag_->store(true, std::memory_order_relaxed); }
  bool is_cancelled() const { return flag_->load(std::memory_order_relaxed); }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace zenthor
