#pragma once
// Rain on the water: the height field and the drops, stepped together. A drop
// that has reached the surface pushes its cell down in proportion to its
// downward momentum, step after step, until it lies dropRadius under the
// surface; then it re-spawns at random. The water never acts on the drops.

#include "waves/HeightField.h"
#include "waves/RainDrops.h"
#include "waves/RainBuilds.h"

class SoSeparator;

class RainWorld {
public:
    explicit RainWorld(const RainBuild &build = kRainBuilds[0]);

    void reset();
    void step(float dt);  // dt in seconds
    SoSeparator *buildScene();

    // The interior cell of current under a point, or null where the point is
    // not over an interior cell.
    WaterCell *cellUnder(const SbVec3f &position);

    HeightField *heightField;
    RainDrops *rainDrops;
};
