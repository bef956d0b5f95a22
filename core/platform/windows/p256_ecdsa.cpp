// P-256 ECDSA through CNG. CNG takes keys only as its own blobs (a BCRYPT_ECCKEY_BLOB header,
// then X, Y and, for a private key, the scalar, all big-endian) and signs a hash into r||s, so
// the DER forms are written and read by p256_private_key_der and the message is hashed first.

#include "core/platform/p256_ecdsa.hpp"

// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/platform/p256_curve.hpp"
#include "core/platform/p256_private_key_der.hpp"
#include "core/platform/sha256.hpp"

namespace zenthor::platform {

namespace {

// Every failure in this file is carried as a readable message, not an error code.
template <typename T>
using EcdsaExpected = std::expected<T, std::string>;

// Bytes in one P-256 coordinate or scalar; it also fills the blob header's key-length field, and
// an exported private blob is the header plus 3 × 32 = 96 bytes.
constexpr ULONG kCoordinate = 32;

// Builds the text as "<what> failed (0x" followed by the status as eight hex digits and ")".
std::string ecdsa_status_text(const char* what, NTSTATUS status) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(status));
  return std::string(what) + " failed (" + code + ")";
}

// The ECDSA P-256 provider, opened once per process and kept.
const EcdsaExpected<BCRYPT_ALG_HANDLE>& ecdsa_provider() {
  // The lambda runs once, on the first call. A failed open is kept as well, so every later call
  // returns the same message without trying again.
  static const EcdsaExpected<BCRYPT_ALG_HANDLE> opened = []() -> EcdsaExpected<BCRYPT_ALG_HANDLE> {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    const NTSTATUS status =
        ::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0);
    if (!BCRYPT_SUCCESS(status)) {
      return std::unexpected(ecdsa_status_text("BCryptOpenAlgorithmProvider(ECDSA_P256)", status));
    }
    return algorithm;
  }();
  return opened;
}

// Owns one CNG key handle and destroys it when it goes out of scope. It is move-only so the handle
// is destroyed exactly once; a moved-from key holds null and skips the destroy.
class EcdsaKey {
 public:
  explicit EcdsaKey(BCRYPT_KEY_HANDLE handle) : handle_(handle) {}
  EcdsaKey(EcdsaKey&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  EcdsaKey(const EcdsaKey&) = delete;
  EcdsaKey& operator=(const EcdsaKey&) = delete;
  ~EcdsaKey() {
    if (handle_ != nullptr) ::BCryptDestroyKey(handle_);
  }
  BCRYPT_KEY_HANDLE get() const { return handle_; }

 private:
  BCRYPT_KEY_HANDLE handle_;
};

// A blob header followed by X, Y and, for a private key, the scalar.
std::vector<std::uint8_t> key_blob(ULONG magic, const P256Point& point,
                                   const std::array<std::uint8_t, 32>* scalar) {
  // The header holds the blob kind and a key length of 32 bytes per value.
  BCRYPT_ECCKEY_BLOB header{magic, kCoordinate};
  std::vector<std::uint8_t> blob(sizeof header);
  std::memcpy(blob.data(), &header, sizeof header);
  // The point's leading format byte is skipped, because CNG wants bare X then Y, 64 bytes in all.
  blob.insert(blob.end(), point.begin() + 1, point.end());
  if (scalar != nullptr) blob.insert(blob.end(), scalar->begin(), scalar->end());
  return blob;
}

// The blob is taken by value so this function owns the copy it wipes. The wipe runs whether the
// import succeeded or not, and before any error is returned.
EcdsaExpected<EcdsaKey> import_ecdsa_key(const wchar_t* type, std::vector<std::uint8_t> blob) {
  const auto& algorithm = ecdsa_provider();
  if (!algorithm) return std::unexpected(algorithm.error());
  BCRYPT_KEY_HANDLE key = nullptr;
  const NTSTATUS status = ::BCryptImportKeyPair(*algorithm, nullptr, type, &key, blob.data(),
                                                static_cast<ULONG>(blob.size()), 0);
  // The scalar is no longer needed in this copy.
  ::SecureZeroMemory(blob.data(), blob.size());
  if (!BCRYPT_SUCCESS(status))
    return std::unexpected(ecdsa_status_text("BCryptImportKeyPair", status));
  return EcdsaKey(key);
}

// The parsed scalar sits in `key`, and the import wipes only its own blob copy. That is why the
// scalar is zeroed here too, before the result of the import is checked.
EcdsaExpected<EcdsaKey> import_private_key(std::span<const std::uint8_t> der) {
  auto key = read_p256_private_key_der(der);
  if (!key) return std::unexpected("not a P-256 private key");
  // CNG cannot work out the public point itself; every key OpenSSL or this program writes has it.
  if (!key->point) return std::unexpected("the private key does not hold its public key");
  auto handle = import_ecdsa_key(
      BCRYPT_ECCPRIVATE_BLOB, key_blob(BCRYPT_ECDSA_PRIVATE_P256_MAGIC, *key->point, &key->scalar));
  ::SecureZeroMemory(key->scalar.data(), key->scalar.size());
  if (!handle) return std::unexpected("not a P-256 private key: " + handle.error());
  return handle;
}

// BCryptSignHash and BCryptVerifySignature take a digest, not the message, so both signing and
// checking go through this SHA-256 step.
EcdsaExpected<Sha256::Digest> ecdsa_message_hash(std::string_view message) {
  auto digest = Sha256::start();
  if (!digest) return std::unexpected(digest.error());
  if (!digest->update(std::as_bytes(std::span(message.data(), message.size())))) {
    return std::unexpected("SHA-256 failed");
  }
  return digest->finish();
}

}  // namespace

// Generation, then finalising (the key cannot be exported before it), then one export of the
// private blob. That blob is split into the public point and the scalar, which become the DER
// text.
std::expected<P256KeyPair, std::string> p256_generate_key() {
  const auto& algorithm = ecdsa_provider();
  if (!algorithm) return std::unexpected(algorithm.error());
  BCRYPT_KEY_HANDLE raw = nullptr;
  NTSTATUS status = ::BCryptGenerateKeyPair(*algorithm, &raw, 256, 0);
  if (!BCRYPT_SUCCESS(status)) {
    return std::unexpected(ecdsa_status_text("BCryptGenerateKeyPair", status));
  }
  EcdsaKey key(raw);
  status = ::BCryptFinalizeKeyPair(key.get(), 0);
  if (!BCRYPT_SUCCESS(status)) {
    return std::unexpected(ecdsa_status_text("BCryptFinalizeKeyPair", status));
  }
  // 8-byte header plus X, Y and the scalar at 32 bytes each.
  std::vector<std::uint8_t> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 3 * kCoordinate);
  ULONG written = 0;
  status = ::BCryptExportKey(key.get(), nullptr, BCRYPT_ECCPRIVATE_BLOB, blob.data(),
                             static_cast<ULONG>(blob.size()), &written, 0);
  // A short export also fails. The status in the message may then be a success code.
  if (!BCRYPT_SUCCESS(status) || written != blob.size()) {
    return std::unexpected(ecdsa_status_text("BCryptExportKey", status));
  }
  P256KeyPair pair;
  const std::uint8_t* coordinates = blob.data() + sizeof(BCRYPT_ECCKEY_BLOB);
  // 0x04 marks an uncompressed point, followed by the 64 bytes of X and Y.
  pair.point[0] = 0x04;
  std::copy_n(coordinates, 2 * kCoordinate, pair.point.begin() + 1);
  std::array<std::uint8_t, 32> scalar{};
  std::copy_n(coordinates + 2 * kCoordinate, kCoordinate, scalar.begin());
  pair.private_der = write_p256_private_key_der(scalar, pair.point);
  ::SecureZeroMemory(scalar.data(), scalar.size());
  ::SecureZeroMemory(blob.data(), blob.size());
  return pair;
}

std::expected<P256Point, std::string> p256_public_point(std::span<const std::uint8_t> private_der) {
  // This import is only a check that the DER is well formed and its point fits its scalar. The
  // handle itself is dropped.
  auto key = import_private_key(private_der);
  if (!key) return std::unexpected(key.error());
  // The point comes from the key text; the import showed that it belongs to the scalar.
  return *read_p256_private_key_der(private_der)->point;
}

// Imports the key, hashes the message and signs the digest with no padding info. Only a signature
// that fills the whole P256Signature is accepted.
std::expected<P256Signature, std::string> p256_sign(std::span<const std::uint8_t> private_der,
                                                    std::string_view message) {
  auto key = import_private_key(private_der);
  if (!key) return std::unexpected(key.error());
  auto hash = ecdsa_message_hash(message);
  if (!hash) return std::unexpected(hash.error());
  P256Signature signature{};
  ULONG written = 0;
  const NTSTATUS status =
      ::BCryptSignHash(key->get(), nullptr, hash->data(), static_cast<ULONG>(hash->size()),
                       signature.data(), static_cast<ULONG>(signature.size()), &written, 0);
  if (!BCRYPT_SUCCESS(status) || written != signature.size()) {
    return std::unexpected(ecdsa_status_text("BCryptSignHash", status));
  }
  return signature;
}

// Two checks: the curve equation first, then whether CNG accepts the point as a public key. Either
// failure gives the same message.
std::expected<void, std::string> p256_check_point(const P256Point& point) {
  if (!p256_point_on_curve(point)) return std::unexpected("not a point on the P-256 curve");
  auto key = import_ecdsa_key(BCRYPT_ECCPUBLIC_BLOB,
                              key_blob(BCRYPT_ECDSA_PUBLIC_P256_MAGIC, point, nullptr));
  if (!key) return std::unexpected("not a point on the P-256 curve");
  return {};
}

// An error is returned only for a bad point or a failed hash. A signature that does not match
// returns false.
std::expected<bool, std::string> p256_verify(const P256Point& point, std::string_view message,
                                             const P256Signature& signature) {
  if (!p256_point_on_curve(point)) return std::unexpected("not a point on the P-256 curve");
  auto key = import_ecdsa_key(BCRYPT_ECCPUBLIC_BLOB,
                              key_blob(BCRYPT_ECDSA_PUBLIC_P256_MAGIC, point, nullptr));
  if (!key) return std::unexpected("not a point on the P-256 curve");
  auto hash = ecdsa_message_hash(message);
  if (!hash) return std::unexpected(hash.error());
  P256Signature copy = signature;  // CNG takes a non-const buffer
  const NTSTATUS status =
      ::BCryptVerifySignature(key->get(), nullptr, hash->data(), static_cast<ULONG>(hash->size()),
                              copy.data(), static_cast<ULONG>(copy.size()), 0);
  // Any refusal of a well-formed key's check is a signature that does not match.
  return BCRYPT_SUCCESS(status);
}

}  // namespace zenthor::platform
