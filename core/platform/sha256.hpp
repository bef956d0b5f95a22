#pragma once

// SHA-256 digests from the system's own implementation: on Windows CNG (BCryptCreateHash,
// BCryptHashData, BCryptFinishHash); on Linux OpenSSL's libcrypto through its EVP interface,
// loaded when first needed (see shared_library.hpp). Move-only; one digest per object.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

namespace zenthor::platform {

struct NativeDigest;  // defined by the platform implementation

class Sha256 {
 public:
  using Digest = std::array<std::uint8_t, 32>;

  // A digest ready for bytes, or the system's reason why none can be made.
  static std::expected<Sha256, std::string> start();

  Sha256(Sha256&& other) noexcept;
  Sha256& operator=(Sha256&& other) noexcept;
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  ~Sha256();

  // Adds bytes; false when the system failed (the digest is then unusable).
  bool update(std::span<const std::byte> bytes);
  // The digest of every byte added; nothing when the system failed. Ends the digest.
  std::expected<Digest, std::string> finish();

 private:
  explicit Sha256(std::unique_ptr<NativeDigest> native);
  std::unique_ptr<NativeDigest> native_;
};

}  // namespace zenthor::platform
