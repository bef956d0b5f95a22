#include "core/manifest/signature_encoding.hpp"

#include <algorithm>

namespace zenthor {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
  const std::size_t at = kAlphabet.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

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

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
    if (left > 1) group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    if (left > 2) group |= bytes[i + 2];
    text.push_back(kAlphabet[(group >> 18) & 63]);
    text.push_back(kAlphabet[(group >> 12) & 63]);
    text.push_back(left > 1 ? kAlphabet[(group >> 6) & 63] : '=');
    text.push_back(left > 2 ? kAlphabet[group & 63] : '=');
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const std::size_t padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
    if (padding == 1 && text[i + 2] == '=') return std::nullopt;  // "x=y=" and the like
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      int value = 0;
      if (k < 4 - padding) {
        value = sextet(text[i + k]);
        if (value < 0) return std::nullopt;
      }
      group = (group << 6) | static_cast<std::uint32_t>(value);
    }
    bytes.push_back(static_cast<std::uint8_t>(group >> 16));
    if (padding < 2) bytes.push_back(static_cast<std::uint8_t>(group >> 8));
    if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(group));
    // Bits under the padding must be zero, or two texts would decode to the same bytes.
    if ((padding == 1 && (group & 0xFF)) || (padding == 2 && (group & 0xFFFF))) {
      return std::nullopt;
    }
  }
  return bytes;
}

std::optional<RawSignature> der_to_raw_signature(std::span<const std::uint8_t> der) {
  // Two integers of at most 33 bytes keep the sequence under 128 bytes: a one-byte length.
  if (der.size() < 2 || der[0] != 0x30 || der[1] != der.size() - 2) return std::nullopt;
  RawSignature raw{};
  std::size_t at = 2;
  if (!read_integer(der, at, std::span<std::uint8_t, 32>(raw.data(), 32))) return std::nullopt;
  if (!read_integer(der, at, std::span<std::uint8_t, 32>(raw.data() + 32, 32))) {
    return std::nullopt;
  }
  if (at != der.size()) return std::nullopt;
  return raw;
}

std::vector<std::uint8_t> raw_to_der_signature(const RawSignature& raw) {
  std::vector<std::uint8_t> der;
  der.reserve(72);
  der.push_back(0x30);
  der.push_back(0);  // the length, known once both numbers are in
  write_integer(std::span(raw).first<32>(), der);
  write_integer(std::span(raw).last<32>(), der);
  der[1] = static_cast<std::uint8_t>(der.size() - 2);
  return der;
}

}  // namespace zenthor
