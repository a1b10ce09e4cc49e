#include "particles/ParticleSystem.h"

#include <cstdlib>
#include <ctime>

#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoComplexity.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSphere.h>
#include <Inventor/nodes/SoTranslation.h>

namespace {

constexpr float kParticleMass = 5.0f;     // mass units
constexpr float kParticleRadius = 0.2f;   // scene units
constexpr float kGravity = 9.81f;         // scene units / s^2, along -z
constexpr float kDamping = 0.25f;         // force per unit velocity, mass units / s
constexpr float kForceLimitFactor = 2.0f; // total force capped at this many weights
constexpr float kCellScale = 4.0f;        // scene units per unit of the cell coordinates
constexpr float kSphereComplexity = 0.1f; // screen-space tessellation
const SbVec3f kParticleColour(0.2f, 0.2f, 0.8f);

}  // namespace

ParticleSystem::ParticleSystem(unsigned count) : count(count) {}

int ParticleSystem::drawRandom() {
    // glibc's rand() spans 0..2^31-1. Keeping its top 15 bits gives every
    // value of 0..32767 exactly 2^16 sources, and the high bits of glibc's
    // additive generator are its best ones. Reduces to rand() itself where
    // RAND_MAX is 32767.
    constexpr int kDivisor = RAND_MAX / (kRandomMax + 1) + 1;
    return std::rand() / kDivisor;
}

float ParticleSystem::randomCoordinate(float lo, float hi, int r) {
    return lo + static_cast<float>(r) * (hi - lo) / static_cast<float>(kRandomMax);
}

void ParticleSystem::reset(float xMin, float xMax, float yMin, float yMax, float zMin, float zMax) {
    if (particles.empty()) {
        for (uint32_t i = 0; i < count; ++i)
            particles.push_back(new Particle);
        for (uint32_t i = 0; i < count; ++i) {
            SoSphere *sphere = new SoSphere;
            sphere->radius = kParticleRadius;
            spheres.push_back(sphere);
            translations.push_back(new SoTranslation);
        }
    }
    centroid.setValue(0.0f, 0.0f, 0.0f);
    for (std::list<Particle *> &cell : cells)
        cell.clear();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    for (uint32_t i = 0; i < count; ++i) {
        Particle *p = particles[i];
        const float z = randomCoordinate(zMin, zMax, drawRandom());
        const float y = randomCoordinate(yMin, yMax, drawRandom());
        const float x = randomCoordinate(xMin, xMax, drawRandom());
        p->position.setValue(x, y, z);
        p->previousPosition.setValue(0.0f, 0.0f, 0.0f);
        centroid += p->position;
        p->velocity.setValue(0.0f, 0.0f, 0.0f);
        p->force.setValue(0.0f, 0.0f, 0.0f);
        p->mass = kParticleMass;
        translations[i]->translation.setValue(p->position);
    }
    centroid /= static_cast<float>(count);
    for (uint32_t i = 0; i < count; ++i)
        cells[cellIndex(*particles[i])].push_back(particles[i]);
}

unsigned ParticleSystem::cellIndex(const Particle &p) const {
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

SbVec3f ParticleSystem::pairForce(const Particle &p) const {
    SbVec3f sum(0.0f, 0.0f, 0.0f);
    for (const Particle *q : cells[cellIndex(p)]) {
        const SbVec3f d = p.position - q->position;
        const float r = d.length();
        if (!(r > 0.0f))  // coincident (or NaN): no direction to push along
            continue;
        const float r2 = r * r;
        const float r4 = r2 * r2;
        const float a = 1.0f / r4;
        const float c = a - 1.0f / r2;
        const float f = c / r;
        sum = sum + d * f;
    }
    return sum;
}

SbVec3f ParticleSystem::totalForce(const Particle &p) const {
    const SbVec3f gravity(0.0f, 0.0f, -kGravity * p.mass);
    const SbVec3f damping = -kDamping * p.velocity;
    SbVec3f total = gravity + damping + pairForce(p);
    const float length = total.length();
    const float weight = gravity.length();
    // A NaN length fails the test and leaves the force as it is.
    if (length > kForceLimitFactor * weight)
        total = total / length * kForceLimitFactor * weight;
    return total;
}

SoSeparator *ParticleSystem::buildScene() {
    SoSeparator *root = new SoSeparator;
    root->ref();
    for (uint32_t i = 0; i < count; ++i) {
        SoSeparator *particle = new SoSeparator;
        particle->ref();
        SoComplexity *complexity = new SoComplexity;
        complexity->value = kSphereComplexity;
        complexity->type = SoComplexity::SCREEN_SPACE;
        particle->addChild(complexity);
        SoBaseColor *colour = new SoBaseColor;
        colour->rgb = kParticleColour;
        particle->addChild(colour);
        particle->addChild(translations[i]);
        particle->addChild(spheres[i]);
        particle->unrefNoDelete();
        root->addChild(particle);
    }
    root->unrefNoDelete();
    return root;
}
