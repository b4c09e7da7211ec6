#pragma once
// The unit roundoff of float, 2^-24: rounding a real to float moves it by at most
// U times its size. The error bounds worked out in double are written in it.

namespace physics {

constexpr double U = 1.0 / (1 << 24);

}  // namespace physics
