#pragma once
// The simulation of kestrel: N particles dropped into an open box, moved one
// after another by semi-implicit Euler and reflected at the walls and floor.

#include "particles/ParticleBuilds.h"

class ParticleBox;
class ParticleSystem;
class SoSeparator;

class ParticleWorld {
public:
    explicit ParticleWorld(unsigned particleCount = kParticleBuilds[0].particleCount);

    void reset();
    void step(float dt);  // dt in seconds
    SoSeparator *buildScene();  // reference count zero on return

    ParticleSystem *particleSystem;  // owned
    ParticleBox *box;                // owned
};
