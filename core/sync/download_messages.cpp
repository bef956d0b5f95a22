/*
 * Builds the two errors for a mirror whose copy differs from the file list, both ending in the
 * same hint that the list must be rebuilt.
 */
#include "core/sync/download_messages.hpp"

namespace zenthor {

namespace {

constexpr const char* kChangedOnServer =
    " (the server's files changed, the host needs to rebuild the file list)";

}  // namespace

Error larger_than_listed(const std::string& path) {
  return Error(path + " is larger than the file list says" + kChangedOnServer);
}

Error not_as_listed(const std::string& path) {
  return Error(path + " does not match the file list" + kChangedOnServer);
}

}  // namespace zenthor
