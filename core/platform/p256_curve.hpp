#pragma once

// Whether a point lies on the P-256 curve (y² = x³ - 3x + b modulo p, both coordinates below p),
// checked here because not every implementation of the system's cryptography checks it when a
// public key is imported (Wine's CNG does not).

#include "core/platform/p256_ecdsa.hpp"

namespace zenthor::platform {

bool p256_point_on_curve(const P256Point& point);

}  // namespace zenthor::platform
