#pragma once
// A 3 x 3 matrix in double precision as its three rows, for the bounds worked out
// exactly enough to decide what float arithmetic can and cannot give.
#include <algorithm>
#include <cmath>

#include "sim/maths/Vector3.h"

namespace physics {

// The cofactor matrix of m: (m a) x (m b) = cof(m) (a x b).
inline void cofactors(const DoubleVector3 m[3], DoubleVector3 out[3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            out[i][j] = m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1];
        }
}

// The inverse of m, cof(m)^T / det(m), the determinant taken along the first row;
// returns the determinant.
inline double invert(const DoubleVector3 m[3], DoubleVector3 out[3])
{
    DoubleVector3 c[3];
    cofactors(m, c);
    const double det = dot(m[0], c[0]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = c[j][i] / det;
    return det;
}

// Bounds on the singular values of m from the row sums of m^T m: the largest is
// at most largest, the least one's square at least least2 (Gershgorin, with
// margins for the double rounding).
inline void singularValueBounds(const DoubleVector3 m[3], double& largest, double& least2)
{
    double g[3][3];
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) g[j][k] = m[0][j] * m[0][k] + m[1][j] * m[1][k] + m[2][j] * m[2][k];
    double rowMax = 0, rowMin = HUGE_VAL;
    for (int j = 0; j < 3; ++j) {
        const double off = std::fabs(g[j][(j + 1) % 3]) + std::fabs(g[j][(j + 2) % 3]);
        rowMax = std::max(rowMax, std::fabs(g[j][j]) + off);
        rowMin = std::min(rowMin, g[j][j] - off);
    }
    largest = std::sqrt(rowMax) * (1 + 1e-12);
    least2 = rowMin * (1 - 1e-12) - 1e-15 * rowMax;
}

}  // namespace physics
