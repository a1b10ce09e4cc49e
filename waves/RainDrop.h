#pragma once

#include <Inventor/SbVec3f.h>

// One rain drop, copied by value.
struct RainDrop {
    SbVec3f position{0.0f, 0.0f, 0.0f};  // centre, scene units; the water rests at z = 0
    SbVec3f velocity{0.0f, 0.0f, 0.0f};  // units per second
    float mass = 0.0f;
};
