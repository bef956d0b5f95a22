#include "core/platform/p256_curve.hpp"

#include <cstdint>

namespace zenthor::platform {

namespace {

// A 256-bit number as eight 32-bit words, least significant first. Speed does not matter here
// (one check per key), so multiplication is plain double-and-add.
using Number = std::array<std::uint32_t, 8>;

constexpr Number kPrime = {0xffffffff, 0xffffffff, 0xffffffff, 0x00000000,
                           0x00000000, 0x00000000, 0x00000001, 0xffffffff};
constexpr Number kB = {0x27d2604b, 0x3bce3c3e, 0xcc53b0f6, 0x651d06b0,
                       0x769886bc, 0xb3ebbd55, 0xaa3a93e7, 0x5ac635d8};

Number from_big_endian(const std::uint8_t* bytes) {
  Number n{};
  for (std::size_t i = 0; i < 32; ++i) {
    n[(31 - i) / 4] |= static_cast<std::uint32_t>(bytes[i]) << (8 * ((31 - i) % 4));
  }
  return n;
}

bool less(const Number& a, const Number& b) {
  for (std::size_t i = 8; i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i];
  }
  return false;
}

// a - b, ignoring a borrow out of the top (callers know the result fits).
Number subtract(const Number& a, const Number& b) {
  Number r{};
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    std::int64_t d = static_cast<std::int64_t>(a[i]) - b[i] - borrow;
    borrow = d < 0 ? 1 : 0;
    r[i] = static_cast<std::uint32_t>(d + (borrow << 32));
  }
  return r;
}

// (a + b) mod p for a, b < p.
Number add_mod(const Number& a, const Number& b) {
  Number r{};
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    const std::uint64_t s = static_cast<std::uint64_t>(a[i]) + b[i] + carry;
    r[i] = static_cast<std::uint32_t>(s);
    carry = s >> 32;
  }
  if (carry != 0 || !less(r, kPrime)) r = subtract(r, kPrime);
  return r;
}

// (a - b) mod p for a, b < p.
Number subtract_mod(const Number& a, const Number& b) {
  return less(a, b) ? add_mod(a, subtract(kPrime, b)) : subtract(a, b);
}

Number multiply_mod(const Number& a, const Number& b) {
  Number r{};
  for (std::size_t bit = 256; bit-- > 0;) {
    r = add_mod(r, r);
    if ((b[bit / 32] >> (bit % 32)) & 1) r = add_mod(r, a);
  }
  return r;
}

}  // namespace

bool p256_point_on_curve(const P256Point& point) {
  if (point[0] != 0x04) return false;
  const Number x = from_big_endian(point.data() + 1);
  const Number y = from_big_endian(point.data() + 33);
  if (!less(x, kPrime) || !less(y, kPrime)) return false;
  const Number left = multiply_mod(y, y);
  const Number x_cubed = multiply_mod(multiply_mod(x, x), x);
  const Number three_x = add_mod(add_mod(x, x), x);
  const Number right = add_mod(subtract_mod(x_cubed, three_x), kB);
  return left == right;
}

}  // namespace zenthor::platform
