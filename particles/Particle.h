#pragma once
// One particle of the box: a point mass integrated by the world's step and
// reflected by the box. Fields stay unset until the system's reset.

#include <Inventor/SbVec3f.h>

class Particle {
public:
    float mass;                // mass units; 5 after every reset
    SbVec3f position;          // scene units
    SbVec3f previousPosition;  // scene units; where the current step started
    SbVec3f velocity;          // scene units per second
    SbVec3f force;             // total force of the current step, mass x scene units / s^2
};
