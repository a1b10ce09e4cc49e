#pragma once
// The particles of the box, the sphere nodes that draw them, and 8
// neighbourhood cells: parallel slabs anchored at the particles' centroid.
// The pair force acts only between a particle and the entries of its cell.

#include <cstdint>
#include <vector>

#include <Inventor/SbVec3f.h>

#include "particles/Particle.h"

class SoSeparator;
class SoSphere;
class SoTranslation;

class ParticleSystem {
public:
    static constexpr unsigned kCellCount = 8;
    static constexpr int kRandomMax = 32767;  // random draws span 0..kRandomMax
    static constexpr float kCellScale = 4.0f;  // scene units per unit of the cell coordinates

    explicit ParticleSystem(unsigned count);

    // Every particle at rest at a random position in the given box (scene
    // units); the first call also creates the particles and their nodes.
    void reset(float xMin, float xMax, float yMin, float yMax, float zMin, float zMax);
    unsigned cellIndex(const Particle &p) const;  // 0..kCellCount-1; inline, the step's hot path
    // Terms of pairs closer than about 1e-5 overflow single precision: the
    // sum may then be infinite or NaN. totalForce takes such a force again
    // in double and stays finite, limited to twice the weight.
    SbVec3f pairForce(const Particle &p) const;
    SbVec3f totalForce(const Particle &p) const;
    // The same from p's pair force, summed already by the step as it takes
    // p out of its list.
    SbVec3f totalForce(const Particle &p, const SbVec3f &pairs) const;
    SoSeparator *buildScene();  // reference count zero on return

    // After a step: every particle's position into its translation. On the
    // way a changed translation notifies nobody: the particles' separators
    // keep no caches that it would have to clear. The particles' root is then
    // notified once, which invalidates its caches and passes the news up to
    // the viewer. Notified translation by translation, each separator on the
    // way up would hear of the step once per particle. Only the latest scene
    // built is told (buildScene is called once).
    void showMoves();

    // One uniform draw in 0..kRandomMax from the C library generator.
    static int randomDraw();
    // A draw r in 0..kRandomMax mapped onto lo..hi, both ends included.
    static float scaleDraw(int r, float lo, float hi);

    uint32_t count;
    SbVec3f centroid;
    // Entries keep insertion order; a particle may be left behind in a cell
    // or listed twice (see ParticleWorld::step). Vectors rather than linked
    // lists: the force loop walks them far more often than the step edits
    // them, and cleared vectors keep their storage.
    std::vector<Particle *> cells[kCellCount];
    std::vector<Particle *> particles;  // owned
    std::vector<SoSphere *> spheres;
    std::vector<SoTranslation *> translations;
    // Filled by buildScene: the particles' root and, entry i, the separator
    // that holds particle i's nodes.
    SoSeparator *scene = nullptr;
    std::vector<SoSeparator *> separators;
};

inline unsigned ParticleSystem::cellIndex(const Particle &p) const {
    const SbVec3f offset = (p.position - centroid) / kCellScale;
    const float a = (offset[0] + 1.0f) * 4.0f;
    const float b = (offset[1] + 1.0f) * 2.0f + a;
    const float c = (offset[2] + 1.0f) + b;
    // Range-checked before the conversion: negative sums go to the lowest
    // cell and huge or infinite ones to the highest. A NaN position has no
    // side of any slab; it is filed in cell 0.
    if (!(c >= 0.0f))
        return 0;
    if (c >= static_cast<float>(kCellCount))
        return kCellCount - 1;
    return static_cast<unsigned>(static_cast<int>(c));
}
