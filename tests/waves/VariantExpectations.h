#pragma once
// What each build of the rain must show, written out here rather than read
// from its row, so that a wrong row is caught. A build with no row here fails
// every test that needs one, with its program's name.

#include <gtest/gtest.h>

#include <cstring>

#include "waves/RainVariants.h"

struct VariantExpectation {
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

inline constexpr VariantExpectation kVariantExpectations[] = {
    {"kestrel_waves_a", 50, 48.0f, 50, {3, 48}, 0.8f, -8.0f, 0.84f * 0.8f, 2.0f, 0.04f * 0.8f},
    {"kestrel_waves_b", 100, 49.0f, 10, {6, 96}, 0.6f, -32.0f, 0.36f * 0.6f, 8.0f, 0.16f * 0.6f},
    {"kestrel_waves_c", 50, 48.0f, 10, {3, 48}, 1.0f, -8.0f, 0.84f, 2.0f, 0.04f},
    {"kestrel_waves_d", 100, 49.0f, 10, {6, 96}, 1.0f, -32.0f, 0.36f, 8.0f, 0.16f},
};

// The row for a build, or a failure that names the build and null.
inline const VariantExpectation *expectationFor(const RainVariant &variant) {
    for (const VariantExpectation &row : kVariantExpectations)
        if (std::strcmp(row.program, variant.program) == 0) return &row;
    ADD_FAILURE() << "no expected row for " << variant.program
                  << " in tests/waves/VariantExpectations.h";
    return nullptr;
}
