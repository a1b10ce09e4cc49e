#include "waves/RainWorld.h"

#include <Inventor/SbVec3f.h>
#include <Inventor/nodes/SoSeparator.h>

#include <climits>

// The spawn coordinates scale a draw of up to RainDrops::kRandomMax by these
// spans in int arithmetic.
static_assert(spawnXMax - spawnXMin <= INT_MAX / RainDrops::kRandomMax);
static_assert(spawnYMax - spawnYMin <= INT_MAX / RainDrops::kRandomMax);
static_assert(dropZMax - dropZMin <= INT_MAX / RainDrops::kRandomMax);

RainWorld::RainWorld(const RainBuild &build)
    : heightField(new HeightField(gridXMin, gridXMax, gridYMin, gridYMax, build.gridSpacing,
                                  build.heightDamping)),
      rainDrops(new RainDrops(build.dropCount, dropRadius, dropMass)) {
    reset();
}

void RainWorld::reset() {
    heightField->reset();
    rainDrops->reset(spawnXMin, spawnXMax, spawnYMin, spawnYMax, dropZMin, dropZMax);
}

WaterCell *RainWorld::cellUnder(const SbVec3f &position) {
    const float h = heightField->spacing;
    const float u = (position[0] - heightField->xMin) / h + 1.0f;
    const float v = (position[1] - heightField->yMin) / h + 1.0f;
    // Checked before truncation: only [1, n + 1) truncates to an interior
    // index, and NaN fails both tests. A point beside the water (or over the
    // ghost ring) has no cell; drops spawned inside the water always do.
    if (!(u >= 1.0f && u < heightField->nx + 1.0f)) return nullptr;
    if (!(v >= 1.0f && v < heightField->ny + 1.0f)) return nullptr;
    return &heightField->current[static_cast<int>(u)][static_cast<int>(v)];
}

void RainWorld::step(float dt) {
    heightField->step(dt);
    rainDrops->step(dt);
    for (RainDrop &drop : rainDrops->drops) {
        WaterCell *cell = cellUnder(drop.position);
        if (!cell) continue;
        const float z = drop.position[2];
        if (z <= cell->height)
            cell->height = cell->height + drop.velocity[2] * drop.mass * dt;
        if (cell->height - dropRadius >= z)
            drop = rainDrops->randomDrop(spawnXMin, spawnXMax, spawnYMin, spawnYMax, dropZMin,
                                         dropZMax);
    }
}

SoSeparator *RainWorld::buildScene() {
    SoSeparator *root = new SoSeparator;
    root->ref();
    root->addChild(heightField->buildScene());
    root->addChild(rainDrops->buildScene());
    root->unrefNoDelete();
    return root;
}
