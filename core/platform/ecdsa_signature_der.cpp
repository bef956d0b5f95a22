#include "core/platform/ecdsa_signature_der.hpp"

#include <algorithm>

namespace zenthor::platform {

namespace {

// One DER INTEGER at `at` as a 32-byte big-endian number; moves `at` past it.
bool read_integer(std::span<const std::uint8_t> der, std::size_t& at,
                  std::span<std::uint8_t, 32> out) {
  if (der.size() - at < 2 || der[at] != 0x02) return false;
  const std::size_t length = der[at + 1];
  at += 2;
  if (length == 0 || length > 33 || der.size() - at < length) return false;
  std::span<const std::uint8_t> value = der.subspan(at, length);
  at += length;
  if (value[0] & 0x80) return false;  // negative
  // Minimal form only: a leading zero byte is there only to keep the next byte's top bit clear.
  if (value.size() > 1 && value[0] == 0 && !(value[1] & 0x80)) return false;
  if (value[0] == 0) value = value.subspan(1);
  if (value.size() > 32) return false;
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  std::copy(value.begin(), value.end(),
            out.begin() + static_cast<std::ptrdiff_t>(32 - value.size()));
  return true;
}

void write_integer(std::span<const std::uint8_t> number, std::vector<std::uint8_t>& der) {
  std::size_t skip = 0;
  while (skip + 1 < number.size() && number[skip] == 0) ++skip;
  number = number.subspan(skip);
  const bool pad = (number[0] & 0x80) != 0;
  der.push_back(0x02);
  der.push_back(static_cast<std::uint8_t>(number.size() + (pad ? 1 : 0)));
  if (pad) der.push_back(0);
  for (std::uint8_t byte : number) der.push_back(byte);
}

}  // namespace

std::optional<P256Signature> der_to_raw_signature(std::span<const std::uint8_t> der) {
  // Two integers of at most 33 bytes keep the sequence under 128 bytes: a one-byte length.
  if (der.size() < 2 || der[0] != 0x30 || der[1] != der.size() - 2) return std::nullopt;
  P256Signature raw{};
  std::size_t at = 2;
  if (!read_integer(der, at, std::span<std::uint8_t, 32>(raw.data(), 32))) return std::nullopt;
  if (!read_integer(der, at, std::span<std::uint8_t, 32>(raw.data() + 32, 32))) {
    return std::nullopt;
  }
  if (at != der.size()) return std::nullopt;
  return raw;
}

std::vector<std::uint8_t> raw_to_der_signature(const P256Signature& raw) {
  std::vector<std::uint8_t> der;
  der.reserve(72);
  der.push_back(0x30);
  der.push_back(0);  // the length, known once both numbers are in
  write_integer(std::span(raw).first<32>(), der);
  write_integer(std::span(raw).last<32>(), der);
  der[1] = static_cast<std::uint8_t>(der.size() - 2);
  return der;
}

}  // namespace zenthor::platform
