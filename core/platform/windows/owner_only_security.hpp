#pragma once

// The security of a secret file (a host's signing key): its access list grants the user who
// runs the program everything and nobody else anything, and it is protected, so nothing is
// inherited from the folder it is made in (which on a server's own drive may be readable by every
// user of the machine).

#include <windows.h>

#include <expected>
#include <memory>
#include <system_error>
#include <vector>

namespace zenthor::platform {

class OwnerOnlySecurity {
 public:
  // Built for the user of the current process's token.
  static std::expected<OwnerOnlySecurity, std::error_code> for_current_user();

  // For NtCreateFile's object attributes; valid while this object lives.
  PSECURITY_DESCRIPTOR descriptor() { return &descriptor_; }

  // Sets the access list on a file just created through a handle with WRITE_DAC. Windows has
  // already applied it at the creation; Wine does not, and keeps it only when set this way.
  std::error_code apply_to(HANDLE file);

 private:
  OwnerOnlySecurity() = default;

  std::vector<std::byte> user_;  // the TOKEN_USER record, which holds the user's SID
  std::vector<std::byte> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
};

}  // namespace zenthor::platform
