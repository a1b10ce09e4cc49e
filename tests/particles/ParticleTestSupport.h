#pragma once
// Helpers shared by the particle tests.

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <ios>
#include <ostream>

#include <Inventor/SbVec3f.h>
#include <gtest/gtest.h>

#include "particles/ParticleSystem.h"

// Nine digits tell any two floats apart, so that a failure one ulp off shows
// where.
inline void PrintTo(const SbVec3f &v, std::ostream *os) {
    const std::streamsize precision = os->precision(9);
    *os << "(" << v[0] << ", " << v[1] << ", " << v[2] << ")";
    os->precision(precision);
}

// Decimal expectations hold to single-precision rounding: a few ulp of the
// expected value, or a tiny absolute slack around zero.
inline void expectNear(const SbVec3f &actual, const SbVec3f &expected, float ulps = 8.0f) {
    for (int i = 0; i < 3; ++i) {
        const float slack = std::fmax(ulps * FLT_EPSILON * std::fabs(expected[i]), 1e-6f);
        EXPECT_NEAR(actual[i], expected[i], slack) << "component " << i;
    }
}

inline std::size_t totalEntries(const ParticleSystem &system) {
    std::size_t total = 0;
    for (const auto &cell : system.cells)
        total += cell.size();
    return total;
}

// Empties every cell and files each particle once, in the cell of its
// current position.
inline void refile(ParticleSystem &system) {
    for (auto &cell : system.cells)
        cell.clear();
    for (Particle *p : system.particles)
        system.cells[system.cellIndex(*p)].push_back(p);
}
