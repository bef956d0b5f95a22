#pragma once

// How a finished backup is told, the same in the window and on the command line.

#include <string>

#include "core/maintenance/backup_event.hpp"

namespace zenthor {

// The log line: "backup finished: {copied} copied, {unchanged} unchanged, {total} bytes", then
// ", {skipped} skipped" when the scan skipped anything.
std::string backup_finished_log_line(const BackupEvent::Finished& done);

// "Backup complete: {copied} files copied, {unchanged} already there ({size})", then
// ", {skipped} skipped (see the log)" when the scan skipped anything: a link or a special file
// left out must not pass for a whole copy.
std::string backup_summary(const BackupEvent::Finished& done);

}  // namespace zenthor
