#include "particles/ParticleSystem.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

#include <Inventor/SoDB.h>
#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoComplexity.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSphere.h>
#include <Inventor/nodes/SoTranslation.h>

#include "particles/Length.h"
#include "particles/PairTerms.h"

namespace {

constexpr float kParticleMass = 5.0f;     // mass units
constexpr float kParticleRadius = 0.2f;   // scene units
constexpr float kGravity = 9.81f;         // scene units / s^2, along -z
constexpr float kDamping = 0.25f;         // force per unit velocity, mass units / s
constexpr float kForceLimitFactor = 2.0f; // total force capped at this many weights
constexpr float kSphereComplexity = 0.1f; // screen-space tessellation
const SbVec3f kParticleColour(0.2f, 0.2f, 0.8f);

// The total force of p, its pair terms taken in double: for a pair closer
// than about 1e-5 a single-precision term or the length of the sum
// overflows, yet in double every term of a pair whose single-precision
// distance is greater than 0 is finite (below 1e90). Pairs are skipped as
// the single-precision sum skips them; the sum is then limited as usual.
SbVec3f limitedInDouble(const Particle &p, const std::vector<Particle *> &cell,
                        const SbVec3f &gravityAndDamping, float limit) {
    double total[3] = {gravityAndDamping[0], gravityAndDamping[1], gravityAndDamping[2]};
    for (const Particle *q : cell) {
        const SbVec3f d = p.position - q->position;
        if (!(lengthOf(d) > 0.0f))
            continue;
        const double dx = d[0], dy = d[1], dz = d[2];
        const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double r2 = r * r;
        const double f = (1.0 / (r2 * r2) - 1.0 / r2) / r;
        total[0] += dx * f;
        total[1] += dy * f;
        total[2] += dz * f;
    }
    // Each sum is below about 1e93, so its square does not overflow in
    // double; the root is IEEE's, not the C library's hypot.
    const double length = std::sqrt(total[0] * total[0] + total[1] * total[1] + total[2] * total[2]);
    const double scale = length > limit ? limit / length : 1.0;
    return SbVec3f(static_cast<float>(total[0] * scale), static_cast<float>(total[1] * scale),
                   static_cast<float>(total[2] * scale));
}

}  // namespace

ParticleSystem::ParticleSystem(unsigned count) : count(count) {}

int ParticleSystem::randomDraw() {
    // glibc's rand() spans 0..2^31-1. Keeping its top 15 bits gives every
    // value of 0..32767 exactly 2^16 sources, and the high bits of glibc's
    // additive generator are its best ones. Reduces to rand() itself where
    // RAND_MAX is 32767.
    constexpr int kDivisor = RAND_MAX / (kRandomMax + 1) + 1;
    return std::rand() / kDivisor;
}

float ParticleSystem::scaleDraw(int r, float lo, float hi) {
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
        // Room for every particle in every cell, so that the steps after the
        // first reset do not allocate; a cell that ever needs more keeps the
        // larger storage.
        for (std::vector<Particle *> &cell : cells)
            cell.reserve(count);
    }
    centroid.setValue(0.0f, 0.0f, 0.0f);
    for (std::vector<Particle *> &cell : cells)
        cell.clear();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    for (uint32_t i = 0; i < count; ++i) {
        Particle *p = particles[i];
        const float z = scaleDraw(randomDraw(), zMin, zMax);
        const float y = scaleDraw(randomDraw(), yMin, yMax);
        const float x = scaleDraw(randomDraw(), xMin, xMax);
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

SbVec3f ParticleSystem::pairForce(const Particle &p) const {
    const std::vector<Particle *> &cell = cells[cellIndex(p)];
    return sumPairTerms(p, cell.data(), cell.size());
}

SbVec3f ParticleSystem::totalForce(const Particle &p) const { return totalForce(p, pairForce(p)); }

SbVec3f ParticleSystem::totalForce(const Particle &p, const SbVec3f &pairs) const {
    const SbVec3f gravity(0.0f, 0.0f, -kGravity * p.mass);
    const SbVec3f damping = -kDamping * p.velocity;
    SbVec3f total = gravity + damping + pairs;
    const float length = lengthOf(total);
    const float weight = lengthOf(gravity);
    // An infinite or NaN length: a near-coincident pair overflowed (a term,
    // the sum or its length), which would leave the force NaN or, cut by an
    // infinite length, zero. Taken again in double, where it is finite.
    if (!std::isfinite(length))
        return limitedInDouble(p, cells[cellIndex(p)], gravity + damping,
                               kForceLimitFactor * weight);
    if (length > kForceLimitFactor * weight)
        total = total / length * kForceLimitFactor * weight;
    return total;
}

SoSeparator *ParticleSystem::buildScene() {
    separators.clear();
    // No render caches below this root: every step moves every particle, so
    // a cache would never be drawn twice, yet each separator holding one
    // would still try it at every frame and clear it at every step. Nor
    // bounding-box caches in the particles' own separators, for the same
    // reason (Coin stops using them after ten rebuilds anyway): so a
    // translation that the step changes has no cache to clear below the
    // root.
    SoSeparator *root = new SoSeparator;
    root->ref();
    root->renderCaching = SoSeparator::OFF;
    for (uint32_t i = 0; i < count; ++i) {
        SoSeparator *particle = new SoSeparator;
        particle->ref();
        particle->renderCaching = SoSeparator::OFF;
        particle->boundingBoxCaching = SoSeparator::OFF;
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
        separators.push_back(particle);
    }
    root->unrefNoDelete();
    scene = root;
    return root;
}

void ParticleSystem::showMoves() {
    // One notification in progress throughout, so that the database looks
    // at its queue of immediate sensors once, at the end, rather than after
    // every field set.
    SoDB::startNotify();
    for (uint32_t i = 0; i < count; ++i) {
        SoSFVec3f &field = translations[i]->translation;
        field.enableNotify(FALSE);
        field.setValue(particles[i]->position);
        field.enableNotify(TRUE);
    }
    if (scene)
        scene->touch();
    SoDB::endNotify();
}
