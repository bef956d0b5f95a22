/*
 * Builds a security descriptor that makes the process's user the owner and gives that user alone
 * full file access, with inheritance from the parent folder blocked. for_current_user reads the
 * user's SID from the process token into user_, then builds a one-entry ACL in acl_. descriptor_
 * points into both of these buffers rather than copying them. apply_to writes only that ACL onto
 * an already open file.
 */
#include "core/platform/windows/owner_only_security.hpp"

#include <aclapi.h>

#include "core/platform/windows/native_handles.hpp"
#include "core/platform/windows/win32_errors.hpp"

namespace zenthor::platform {

std::expected<OwnerOnlySecurity, std::error_code> OwnerOnlySecurity::for_current_user() {
  OwnerOnlySecurity security;
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    return std::unexpected(last_win32_error());
  }
  NativeHandle owned(token);
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  security.user_.resize(size);
  if (size == 0 || !::GetTokenInformation(token, TokenUser, security.user_.data(), size, &size)) {
    return std::unexpected(last_win32_error());
  }
  PSID sid = reinterpret_cast<TOKEN_USER*>(security.user_.data())->User.Sid;

  // The ACL header plus one allowed entry, whose SID begins at the entry's own SidStart field.
  const DWORD acl_size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(sid);
  security.acl_.resize(acl_size);
  auto* acl = reinterpret_cast<ACL*>(security.acl_.data());
  if (!::InitializeAcl(acl, acl_size, ACL_REVISION) ||
      !::AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) ||
      !::InitializeSecurityDescriptor(&security.descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
      !::SetSecurityDescriptorOwner(&security.descriptor_, sid, FALSE) ||
      !::SetSecurityDescriptorDacl(&security.descriptor_, TRUE, acl, FALSE) ||
      !::SetSecurityDescriptorControl(&security.descriptor_, SE_DACL_PROTECTED,
                                      SE_DACL_PROTECTED)) {
    return std::unexpected(last_win32_error());
  }
  return security;
}

std::error_code OwnerOnlySecurity::apply_to(HANDLE file) {
  // Only the DACL and its protected flag are written; the file's owner is left as it is.
  // SetSecurityInfo returns its error code instead of setting the last error.
  const DWORD status = ::SetSecurityInfo(
      file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
      nullptr, nullptr, reinterpret_cast<ACL*>(acl_.data()), nullptr);
  if (status != ERROR_SUCCESS)
    return std::error_code(static_cast<int>(status), std::system_category());
  return {};
}

}  // namespace zenthor::platform
