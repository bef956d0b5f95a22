/*
 * Puts a fixed label before the shared progress text and passes it to the live line.
 */
#include "tools/check_progress_line.hpp"

namespace zenthor::cli {

void CheckProgressLine::show(const CheckProgress& progress) {
  line_.show("Checking your files: " + check_progress_text(progress));
}

}  // namespace zenthor::cli
