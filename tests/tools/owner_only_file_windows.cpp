/*
 * Reads the file's access list and the process's user, then reports the first reason others could
 * read it: no user, no list, an entry granting another account, or a list not protected from
 * inheritance.
 */
#include <aclapi.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/tools/owner_only_file.hpp"

namespace zenthor::test {

namespace {

// Returns the process user's TOKEN_USER bytes, or an empty vector when the token cannot be opened
// or read.
std::vector<std::byte> token_user() {
  HANDLE token = nullptr;
  std::vector<std::byte> user;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return user;
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  user.resize(size);
  if (!::GetTokenInformation(token, TokenUser, user.data(), size, &size)) user.clear();
  ::CloseHandle(token);
  return user;
}

}  // namespace

std::string who_else_can_read(const std::filesystem::path& path) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return "no security information";
  }
  std::string problem;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  const std::vector<std::byte> user = token_user();
  if (user.empty()) {
    problem = "no token user";
  } else if (dacl == nullptr) {
    problem = "no access list: everyone may read";
  } else {
    // sid points into user's bytes, so user must stay alive through the loop.
    PSID sid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
    // Stops at the first problem; only access-allowed entries are compared with the user, so deny
    // entries never count as a problem.
    for (DWORD i = 0; i < dacl->AceCount && problem.empty(); ++i) {
      void* ace = nullptr;
      if (!::GetAce(dacl, i, &ace)) {
        problem = "unreadable entry";
      } else if (static_cast<ACE_HEADER*>(ace)->AceType == ACCESS_ALLOWED_ACE_TYPE &&
                 !::EqualSid(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, sid)) {
        problem = "an entry grants another account";
      }
    }
  }
  // A failed control read counts as unprotected; dacl is non-null here, since an empty problem
  // means the entry loop ran.
  if (problem.empty() && (!::GetSecurityDescriptorControl(descriptor, &control, &revision) ||
                          !(control & SE_DACL_PROTECTED))) {
    problem =
        "the access list inherits the folder's (" + std::to_string(dacl->AceCount) + " entries)";
  }
  ::LocalFree(descriptor);
  return problem;
}

}  // namespace zenthor::test
