#pragma once
// What each build of the rain must show, written out here rather than read
// from its row, so that a wrong row is caught. A build with no row here fails
// every test that needs one, with its program's name.
//
// A new build's row, from its spacing h, drop count and height damping d
// (the water spans -50..50 and the step dt is 0.02 s; the wave speed
// squared is 400, so k = dt x 400 / h^2):
//   cellsPerSide       100 / h, truncated (n)
//   lastVertex         -50 + (n - 1) x h
//   dropCount          the row's
//   spawnCells         (x + 50) / h truncated, plus 1, for x = -45 and 45
//   heightDamping      d
//   centreVelocity     -4k      (the cell at height 1, its neighbours flat)
//   centreHeight       (1 - 4k x dt) x d
//   neighbourVelocity  k
//   neighbourHeight    k x dt x d
// Spacing 2 gives k = 2, spacing 1 gives k = 8.

#include <gtest/gtest.h>

#include <cstring>

#include "waves/RainBuilds.h"

struct BuildExpectation {
    const char *program;
    int cellsPerSide;     // nx = ny: 100 units over the spacing
    float lastVertex;     // x and y of the far corner vertex, scene units
    int dropCount;
    int spawnCells[2];    // cell index under the spawn coordinates -45 and 45
    float heightDamping;  // 1 where the build does not damp
    // One step at dt 0.02 from one cell at height 1 in still water: the
    // cell's velocity and height, and those of each of its four neighbours.
    float centreVelocity, centreHeight;
    float neighbourVelocity, neighbourHeight;
};

inline constexpr BuildExpectation kBuildExpectations[] = {
    {"kestrel_waves_a", 50, 48.0f, 50, {3, 48}, 0.8f, -8.0f, 0.84f * 0.8f, 2.0f, 0.04f * 0.8f},
    {"kestrel_waves_b", 100, 49.0f, 10, {6, 96}, 0.6f, -32.0f, 0.36f * 0.6f, 8.0f, 0.16f * 0.6f},
    {"kestrel_waves_c", 50, 48.0f, 10, {3, 48}, 1.0f, -8.0f, 0.84f, 2.0f, 0.04f},
    {"kestrel_waves_d", 100, 49.0f, 10, {6, 96}, 1.0f, -32.0f, 0.36f, 8.0f, 0.16f},
};

// The row for a build, or a failure that names the build and null.
inline const BuildExpectation *expectationFor(const RainBuild &build) {
    for (const BuildExpectation &row : kBuildExpectations)
        if (std::strcmp(row.program, build.program) == 0) return &row;
    ADD_FAILURE() << "no expected row for " << build.program
                  << " in tests/waves/BuildExpectations.h";
    return nullptr;
}
