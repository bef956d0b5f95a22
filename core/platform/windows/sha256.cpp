/*
 * SHA-256 through CNG, with one process-wide provider opened on first use and one hash object per
 * Sha256, owned by NativeDigest. Sha256::start creates that object, update feeds bytes in pieces
 * that fit a ULONG, and finish writes the digest. If the provider fails to open, every start
 * returns that same message.
 */
#include "core/platform/sha256.hpp"

// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <limits>

namespace zenthor::platform {
namespace {

std::string status_text(const char* what, NTSTATUS status) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(status));
  return std::string(what) + " failed (" + code + ")";
}

// The SHA-256 provider, opened once per process and kept; a hash object per digest.
const std::expected<BCRYPT_ALG_HANDLE, std::string>& provider() {
  static const std::expected<BCRYPT_ALG_HANDLE, std::string> opened =
      []() -> std::expected<BCRYPT_ALG_HANDLE, std::string> {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    const NTSTATUS status =
        ::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
    if (!BCRYPT_SUCCESS(status)) {
      return std::unexpected(status_text("BCryptOpenAlgorithmProvider(SHA256)", status));
    }
    return algorithm;
  }();
  return opened;
}

}  // namespace

// Owns one CNG hash handle, destroyed with the Sha256 that holds it through unique_ptr. Copying is
// deleted, so the handle is destroyed once.
struct NativeDigest {
  explicit NativeDigest(BCRYPT_HASH_HANDLE owned) : hash(owned) {}
  NativeDigest(const NativeDigest&) = delete;
  NativeDigest& operator=(const NativeDigest&) = delete;
  ~NativeDigest() { ::BCryptDestroyHash(hash); }
  BCRYPT_HASH_HANDLE hash;
};

std::expected<Sha256, std::string> Sha256::start() {
  const auto& algorithm = provider();
  if (!algorithm) return std::unexpected(algorithm.error());
  // The system keeps the hash object's memory itself (no buffer given).
  BCRYPT_HASH_HANDLE hash = nullptr;
  const NTSTATUS status = ::BCryptCreateHash(*algorithm, &hash, nullptr, 0, nullptr, 0, 0);
  if (!BCRYPT_SUCCESS(status)) return std::unexpected(status_text("BCryptCreateHash", status));
  return Sha256(std::make_unique<NativeDigest>(hash));
}

Sha256::Sha256(std::unique_ptr<NativeDigest> native) : native_(std::move(native)) {}
Sha256::Sha256(Sha256&& other) noexcept = default;
Sha256& Sha256::operator=(Sha256&& other) noexcept = default;
Sha256::~Sha256() = default;

bool Sha256::update(std::span<const std::byte> bytes) {
  // The call takes a ULONG count: larger spans go in steps.
  while (!bytes.empty()) {
    // With a 32-bit ULONG, a 5 GiB span (5,368,709,120 bytes) goes in two calls: 4,294,967,295
    // bytes, then 1,073,741,825.
    const auto step =
        static_cast<ULONG>(std::min<std::size_t>(bytes.size(), std::numeric_limits<ULONG>::max()));
    // The CNG call takes a non-const pointer, so the const is cast away.
    auto* data = reinterpret_cast<PUCHAR>(const_cast<std::byte*>(bytes.data()));
    if (!BCRYPT_SUCCESS(::BCryptHashData(native_->hash, data, step, 0))) return false;
    bytes = bytes.subspan(step);
  }
  return true;
}

// The array is zeroed first and must be filled exactly, since its size is the length handed to
// BCryptFinishHash.
std::expected<Sha256::Digest, std::string> Sha256::finish() {
  Digest digest{};
  const NTSTATUS status =
      ::BCryptFinishHash(native_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
  if (!BCRYPT_SUCCESS(status)) return std::unexpected(status_text("BCryptFinishHash", status));
  return digest;
}

}  // namespace zenthor::platform
