/*
 * Reads and changes file owners with lstat and lchown, which act on a symbolic link itself rather
 * than on its target. Each failure throws std::runtime_error naming the call and the path.
 */
#include "tests/support/file_owner.hpp"

#include <unistd.h>

#include <stdexcept>

#include <sys/stat.h>

namespace zenthor::test {

namespace {
constexpr uid_t kNobody = 65534;
}  // namespace

std::uint32_t this_user_id() { return ::geteuid(); }

std::uint32_t owner_of(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) throw std::runtime_error("lstat " + path.string());
  return st.st_uid;
}

void give_to_another_user(const std::filesystem::path& path) {
  if (::lchown(path.c_str(), kNobody, kNobody) != 0) {
    throw std::runtime_error("lchown " + path.string());
  }
}

}  // namespace zenthor::test
