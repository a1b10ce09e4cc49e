#pragma once
// The rain: a fixed set of drops falling under gravity, each drawn as a
// sphere under its own translation. What happens when a drop meets the water
// is the rain world's business.

#include <vector>

#include "waves/RainDrop.h"

class SoSeparator;
class SoSphere;
class SoTranslation;

class RainDrops {
public:
    // Largest random draw r; spawn coordinates scale r in 0..kRandomMax.
    static constexpr int kRandomMax = 32767;

    RainDrops(int count, float radius, float mass);

    void step(float dt);  // dt in seconds
    // A fresh drop at a random whole-number position in the given ranges;
    // draws z, then y, then x. Changes nothing in the set.
    RainDrop randomDrop(int xMin, int xMax, int yMin, int yMax, int zMin, int zMax) const;
    // Reseeds the generator from the clock, then places every drop anew.
    void reset(int xMin, int xMax, int yMin, int yMax, int zMin, int zMax);
    SoSeparator *buildScene();

    // One draw from rand, brought into 0..kRandomMax.
    static int randomDraw();
    // lo + r * (hi - lo) / kRandomMax in int arithmetic, truncated: hi only at
    // r = kRandomMax. The product fits an int while hi - lo <= 65538.
    static int scaleDraw(int r, int lo, int hi);

    float radius;  // of every drop's sphere, scene units
    float mass;    // given to every drop the set makes
    std::vector<RainDrop> drops;
    std::vector<SoSphere *> spheres;            // spheres[i] draws drops[i]
    std::vector<SoTranslation *> translations;  // translations[i] places drops[i]
};
