#include "core/platform/p256_private_key_der.hpp"

#include <algorithm>

namespace zenthor::platform {

namespace {

constexpr std::uint8_t kDerInteger = 0x02;
constexpr std::uint8_t kDerBitString = 0x03;
constexpr std::uint8_t kDerOctetString = 0x04;
constexpr std::uint8_t kDerOid = 0x06;
constexpr std::uint8_t kDerSequence = 0x30;
constexpr std::uint8_t kDerParameters = 0xa0;  // [0]
constexpr std::uint8_t kDerPublicKey = 0xa1;   // [1]

// The object identifiers' contents: id-ecPublicKey and prime256v1 (secp256r1).
constexpr std::array<std::uint8_t, 7> kEcPublicKey = {0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01};
constexpr std::array<std::uint8_t, 8> kPrime256v1 = {0x2a, 0x86, 0x48, 0xce,
                                                     0x3d, 0x03, 0x01, 0x07};

// OpenSSL's PKCS#8 form up to the scalar, and between the scalar and the point.
constexpr std::array<std::uint8_t, 36> kPkcs8Head = {
    0x30, 0x81, 0x87, 0x02, 0x01, 0x00, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86,
    0x48, 0xce, 0x3d, 0x02, 0x01, 0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d,
    0x03, 0x01, 0x07, 0x04, 0x6d, 0x30, 0x6b, 0x02, 0x01, 0x01, 0x04, 0x20};
constexpr std::array<std::uint8_t, 5> kPointHead = {0xa1, 0x44, 0x03, 0x42, 0x00};

struct DerElement {
  std::uint8_t tag = 0;
  std::span<const std::uint8_t> content;
};

// Reads DER elements one after another from a span.
class DerReader {
 public:
  explicit DerReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool done() const { return at_ == bytes_.size(); }
  std::optional<std::uint8_t> peek_tag() const {
    if (done()) return std::nullopt;
    return bytes_[at_];
  }

  std::optional<DerElement> next() {
    if (bytes_.size() - at_ < 2) return std::nullopt;
    DerElement element;
    element.tag = bytes_[at_++];
    std::size_t length = bytes_[at_++];
    if (length & 0x80) {
      const std::size_t count = length & 0x7f;
      if (count == 0 || count > 2 || bytes_.size() - at_ < count) return std::nullopt;
      length = 0;
      for (std::size_t i = 0; i < count; ++i) length = (length << 8) | bytes_[at_++];
    }
    if (bytes_.size() - at_ < length) return std::nullopt;
    element.content = bytes_.subspan(at_, length);
    at_ += length;
    return element;
  }

  std::optional<DerElement> next(std::uint8_t tag) {
    auto element = next();
    if (!element || element->tag != tag) return std::nullopt;
    return element;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

bool same_bytes(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> expected) {
  return std::equal(bytes.begin(), bytes.end(), expected.begin(), expected.end());
}

bool is_small_der_integer(const DerElement& element, std::uint8_t value) {
  return element.content.size() == 1 && element.content[0] == value;
}

// RFC 5915's ECPrivateKey: version 1, the scalar, optionally the curve and the public key.
std::optional<P256PrivateKey> read_ec_private_key(std::span<const std::uint8_t> der) {
  DerReader outer(der);
  auto sequence = outer.next(kDerSequence);
  if (!sequence || !outer.done()) return std::nullopt;
  DerReader reader(sequence->content);
  auto version = reader.next(kDerInteger);
  if (!version || !is_small_der_integer(*version, 1)) return std::nullopt;
  auto scalar = reader.next(kDerOctetString);
  if (!scalar || scalar->content.empty() || scalar->content.size() > 32) return std::nullopt;
  P256PrivateKey key;
  std::copy(scalar->content.begin(), scalar->content.end(),
            key.scalar.end() - static_cast<std::ptrdiff_t>(scalar->content.size()));
  // An optional part whose header promises more bytes than there are is refused like any
  // other broken element, never read.
  if (reader.peek_tag() == kDerParameters) {
    auto parameters = reader.next();
    if (!parameters) return std::nullopt;
    DerReader curve(parameters->content);
    auto oid = curve.next(kDerOid);
    if (!oid || !same_bytes(oid->content, kPrime256v1) || !curve.done()) return std::nullopt;
  }
  if (reader.peek_tag() == kDerPublicKey) {
    auto wrapped = reader.next();
    if (!wrapped) return std::nullopt;
    DerReader inner(wrapped->content);
    auto bits = inner.next(kDerBitString);
    // No unused bits, then the uncompressed point.
    if (!bits || !inner.done() || bits->content.size() != 1 + 65 || bits->content[0] != 0 ||
        bits->content[1] != 0x04) {
      return std::nullopt;
    }
    P256Point point;
    std::copy(bits->content.begin() + 1, bits->content.end(), point.begin());
    key.point = point;
  }
  if (!reader.done()) return std::nullopt;
  return key;
}

}  // namespace

std::vector<std::uint8_t> write_p256_private_key_der(const std::array<std::uint8_t, 32>& scalar,
                                                     const P256Point& point) {
  // Sized once and filled in place: the form has a fixed length.
  std::vector<std::uint8_t> der(kPkcs8Head.size() + scalar.size() + kPointHead.size() +
                                point.size());
  auto out = std::copy(kPkcs8Head.begin(), kPkcs8Head.end(), der.begin());
  out = std::copy(scalar.begin(), scalar.end(), out);
  out = std::copy(kPointHead.begin(), kPointHead.end(), out);
  std::copy(point.begin(), point.end(), out);
  return der;
}

std::optional<P256PrivateKey> read_p256_private_key_der(std::span<const std::uint8_t> der) {
  DerReader outer(der);
  auto sequence = outer.next(kDerSequence);
  if (!sequence || !outer.done()) return std::nullopt;
  DerReader reader(sequence->content);
  auto version = reader.next(kDerInteger);
  if (!version) return std::nullopt;
  // A bare ECPrivateKey has its scalar where PKCS#8 has the algorithm.
  if (reader.peek_tag() == kDerOctetString) return read_ec_private_key(der);
  if (!is_small_der_integer(*version, 0) && !is_small_der_integer(*version, 1)) return std::nullopt;
  auto algorithm = reader.next(kDerSequence);
  if (!algorithm) return std::nullopt;
  DerReader identifiers(algorithm->content);
  auto type = identifiers.next(kDerOid);
  auto curve = identifiers.next(kDerOid);
  if (!type || !curve || !identifiers.done() || !same_bytes(type->content, kEcPublicKey) ||
      !same_bytes(curve->content, kPrime256v1)) {
    return std::nullopt;
  }
  auto key = reader.next(kDerOctetString);
  if (!key) return std::nullopt;
  // Attributes ([0]) and a public key of the newer version ([1]) may follow; the EC key inside
  // carries the public key this reads.
  return read_ec_private_key(key->content);
}

}  // namespace zenthor::platform
