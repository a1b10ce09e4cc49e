/*
 * Moves a fixed set of drops under gravity and copies each position into a translation node, so a
 * built scene follows the simulation. The constructor allocates drops and nodes but leaves every
 * drop at rest at the origin; reset gives them places and falling speed. From then on step
 * advances them, and a drop replaced from outside shows its new place at the next step.
 */
#include "waves/RainDrops.h"

#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoComplexity.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSphere.h>
#include <Inventor/nodes/SoTranslation.h>

#include <cstdlib>
#include <ctime>

namespace {
constexpr float kGravity = 9.81f;          // units per second squared, along -z
constexpr float kSpawnSpeed = 20.0f;       // downward speed of a new drop, units per second
constexpr float kDropComplexity = 0.5f;    // screen-space tessellation of the spheres
}  // namespace

RainDrops::RainDrops(int count, float radius, float mass) : radius(radius), mass(mass) {
    spheres.reserve(count);
    translations.reserve(count);
    drops.reserve(count);
    for (int i = 0; i < count; ++i) {
        RainDrop drop;
        drop.mass = mass;
        drops.push_back(drop);
        spheres.push_back(new SoSphere);
        translations.push_back(new SoTranslation);
    }
}

void RainDrops::step(float dt) {
    for (size_t i = 0; i < drops.size(); ++i) {
        RainDrop &drop = drops[i];
        const SbVec3f force(0.0f, 0.0f, -kGravity * drop.mass);
        // Velocity changes before position, so the move uses the new speed: at dt = 0.005 a drop
        // at -20 goes to -20.049 and falls 0.100 units. Mass cancels out but must not be zero,
        // which would give NaN.
        drop.velocity += (dt / drop.mass) * force;
        drop.position += dt * drop.velocity;
        translations[i]->translation = drop.position;
    }
}

int RainDrops::randomDraw() {
    // Keeps the high bits; with glibc's RAND_MAX of 2^31 - 1 the divisor is
    // 2^16 and every r is equally likely. Where RAND_MAX is 32767 it is 1.
    return std::rand() / (RAND_MAX / (kRandomMax + 1) + 1);
}

int RainDrops::scaleDraw(int r, int lo, int hi) {
    // With lo = -45 and hi = 45, r = 16383 gives -45 + 44 = -1.
    return lo + r * (hi - lo) / kRandomMax;
}

RainDrop RainDrops::randomDrop(int xMin, int xMax, int yMin, int yMax, int zMin,
                               int zMax) const {
    const int z = scaleDraw(randomDraw(), zMin, zMax);
    const int y = scaleDraw(randomDraw(), yMin, yMax);
    const int x = scaleDraw(randomDraw(), xMin, xMax);
    RainDrop drop;
    drop.position.setValue(static_cast<float>(x), static_cast<float>(y),
                           static_cast<float>(z));
    drop.velocity.setValue(0.0f, 0.0f, -kSpawnSpeed);
    drop.mass = mass;
    return drop;
}

void RainDrops::reset(int xMin, int xMax, int yMin, int yMax, int zMin, int zMax) {
    // The seed changes once a second, so two resets within the same second repeat the same draws.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    for (size_t i = 0; i < drops.size(); ++i) {
        drops[i] = randomDrop(xMin, xMax, yMin, yMax, zMin, zMax);
        spheres[i]->radius = radius;
        translations[i]->translation = drops[i].position;
    }
}

SoSeparator *RainDrops::buildScene() {
    SoSeparator *root = new SoSeparator;
    root->ref();

    SoBaseColor *colour = new SoBaseColor;
    colour->rgb.setValue(0.7f, 0.7f, 0.8f);
    root->addChild(colour);

    for (size_t i = 0; i < drops.size(); ++i) {
        // A separator per drop keeps its translation from shifting the drops after it.
        SoSeparator *drop = new SoSeparator;
        drop->ref();
        SoComplexity *complexity = new SoComplexity;
        complexity->value = kDropComplexity;
        complexity->type = SoComplexity::SCREEN_SPACE;
        drop->addChild(complexity);
        drop->addChild(translations[i]);
        drop->addChild(spheres[i]);
        drop->unrefNoDelete();
        root->addChild(drop);
    }

    // Gives up the local reference without deleting, so the caller must ref the root to keep it.
    root->unrefNoDelete();
    return root;
}
