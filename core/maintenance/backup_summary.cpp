/*
 * Turns a finished backup's counts into two texts: a terse log line with the exact byte count, and
 * a sentence for people with a formatted size. Both add the skipped count only when it is above
 * zero.
 */
#include "core/maintenance/backup_summary.hpp"

#include "core/foundation/formatting.hpp"

namespace zenthor {

std::string backup_finished_log_line(const BackupEvent::Finished& done) {
  std::string line = "backup finished: " + std::to_string(done.files_copied) + " copied, " +
                     std::to_string(done.files_unchanged) + " unchanged, " +
                     std::to_string(done.total_bytes) + " bytes";
  if (done.files_skipped > 0) line += ", " + std::to_string(done.files_skipped) + " skipped";
  return line;
}

std::string backup_summary(const BackupEvent::Finished& done) {
  std::string text = "Backup complete: " + std::to_string(done.files_copied) + " files copied, " +
                     std::to_string(done.files_unchanged) + " already there (" +
                     format_size(done.total_bytes) + ")";
  // With 2 skipped the sentence ends ", 2 skipped (see the log)"; with 0 nothing is appended.
  if (done.files_skipped > 0) {
    text += ", " + std::to_string(done.files_skipped) + " skipped (see the log)";
  }
  return text;
}

}  // namespace zenthor
