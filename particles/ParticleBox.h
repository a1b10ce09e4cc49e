#pragma once
// The open box the particles fall into: four walls and a floor at z = 0,
// centred on the z axis. For the collision the walls are unbounded planes;
// the height only sets how tall they are drawn.

class Particle;
class SbPlane;
class SoSeparator;

class ParticleBox {
public:
    static constexpr int kSurfaceCount = 5;  // four walls and the floor

    ParticleBox(float width, float depth, float height);  // scene units

    // Mirrors a particle that has just moved back through every surface it
    // has passed, with lossy reflection of its velocity.
    void collide(Particle &p) const;
    SoSeparator *buildScene();  // reference count zero on return

    // Normals point into the box. Order: walls x = -w, x = +w, y = -d,
    // y = +d, then the floor; collide tests them in this order.
    SbPlane *planes[kSurfaceCount];
    // Drawn quads x corners x (x, y, z), scene units. Quads in their own
    // order: walls y = -d, x = +w, x = -w, y = +d, then the floor.
    float corners[kSurfaceCount][4][3];
    float height;  // of the drawn walls, scene units
    float width;   // along x, scene units
    float depth;   // along y, scene units
};
