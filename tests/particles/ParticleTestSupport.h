#pragma once
// Helpers shared by the particle tests.

#include <cfloat>
#include <cmath>

#include <Inventor/SbVec3f.h>
#include <gtest/gtest.h>

#include "particles/ParticleSystem.h"
#include "tests/support/FloatBits.h"
#include "tests/support/ParticleCells.h"

// Decimal expectations hold to single-precision rounding: a few ulp of the
// expected value, or a tiny absolute slack around zero.
inline void expectNear(const SbVec3f &actual, const SbVec3f &expected, float ulps = 8.0f) {
    for (int i = 0; i < 3; ++i) {
        const float slack = std::fmax(ulps * FLT_EPSILON * std::fabs(expected[i]), 1e-6f);
        EXPECT_NEAR(actual[i], expected[i], slack) << "component " << i;
    }
}

// Empties every cell and files each particle once, in the cell of its
// current position.
inline void refile(ParticleSystem &system) {
    for (auto &cell : system.cells)
        cell.clear();
    for (Particle *p : system.particles)
        system.cells[system.cellIndex(*p)].push_back(p);
}
