#include "particles/ParticleWorld.h"

#include <algorithm>
#include <vector>

#include <Inventor/nodes/SoSeparator.h>

#include "particles/PairTerms.h"
#include "particles/ParticleBox.h"
#include "particles/ParticleSystem.h"

namespace {

constexpr float kBoxWidth = 5.0f;   // scene units, along x
constexpr float kBoxDepth = 5.0f;   // scene units, along y
constexpr float kBoxHeight = 5.0f;  // scene units, drawn walls
// Start positions, scene units: over the whole floor, 5 to 10 above it.
constexpr float kStartXMin = -2.5f, kStartXMax = 2.5f;
constexpr float kStartYMin = -2.5f, kStartYMax = 2.5f;
constexpr float kStartZMin = 5.0f, kStartZMax = 10.0f;

}  // namespace

ParticleWorld::ParticleWorld(unsigned particleCount)
    : particleSystem(new ParticleSystem(particleCount)),
      box(new ParticleBox(kBoxWidth, kBoxDepth, kBoxHeight)) {
    reset();
}

void ParticleWorld::reset() {
    particleSystem->reset(kStartXMin, kStartXMax, kStartYMin, kStartYMax, kStartZMin, kStartZMax);
}

void ParticleWorld::step(float dt) {
    ParticleSystem &system = *particleSystem;
    // Sum of the positions after integration and before the collision; the
    // cells keep the centroid of the previous step until the end.
    SbVec3f sum(0.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < system.count; ++i) {
        Particle *p = system.particles[i];
        p->previousPosition = p->position;
        // Finds nothing when the centroid has moved the particle to another
        // cell since it was filed; that entry is then left behind.
        std::vector<Particle *> &from = system.cells[system.cellIndex(*p)];
        bool fromHasRun = false;
        const SbVec3f pairs = removeAndSumPairTerms(from, *p, fromHasRun);
        p->force = system.totalForce(*p, pairs);
        p->velocity = p->velocity + (dt / p->mass) * p->force;
        p->position = p->position + dt * p->velocity;
        sum = sum + p->position;
        box->collide(*p);
        std::vector<Particle *> &to = system.cells[system.cellIndex(*p)];
        to.push_back(p);
        // Back in the list it left, p follows an entry other than itself, and
        // the removal has just looked that list over for runs.
        if (&to != &from || fromHasRun)
            to.erase(std::unique(to.begin(), to.end()), to.end());
    }
    system.centroid = sum / static_cast<float>(system.count);
    system.showMoves();
}

SoSeparator *ParticleWorld::buildScene() {
    SoSeparator *root = new SoSeparator;
    root->ref();
    root->addChild(particleSystem->buildScene());
    root->addChild(box->buildScene());
    root->unrefNoDelete();
    return root;
}
