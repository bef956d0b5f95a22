/*
 * Paces hashing progress reports and renders one as status text.
 */
#include "core/workflow/check_progress.hpp"

#include "core/foundation/formatting.hpp"

namespace zenthor {

bool ProgressPacer::due(const CheckProgress& progress, Clock::time_point now) {
  const bool first = !last_.has_value();
  // Example: reports at 0, 40 and 130 ms pass at 0 and 130, while the one at 40 is dropped unless
  // it is the finished one.
  if (!first && !progress.finished() && now - *last_ < kInterval) return false;
  last_ = now;
  return true;
}

std::string check_progress_text(const CheckProgress& progress) {
  return std::to_string(progress.files_done) + " of " + std::to_string(progress.files_total) +
         " files \u00b7 " + format_size(progress.bytes_done) + " of " +
         format_size(progress.bytes_total);
}

}  // namespace zenthor
