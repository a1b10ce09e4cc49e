// Prints a digest of every world's full state at checkpoints of a long run,
// every float taken bit for bit. The clock is pinned (time is wrapped at link
// time), so two builds print the same lines exactly when their steps give
// the same results: run it before and after a speed-up and compare.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <Inventor/SoDB.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTranslation.h>

#include "particles/ParticleBuilds.h"
#include "particles/ParticleSystem.h"
#include "particles/ParticleWorld.h"
#include "waves/RainVariants.h"
#include "waves/RainWorld.h"

extern "C" time_t __wrap_time(time_t *t) {
    constexpr time_t kPinnedClock = 1700000000;  // seconds since the epoch
    if (t)
        *t = kPinnedClock;
    return kPinnedClock;
}

namespace {

constexpr int kParticleSteps = 4000;  // of 0.05 s
constexpr int kRainSteps = 20000;     // of 0.02 s: far into the subnormal regime
constexpr int kCheckpoints = 8;
constexpr unsigned kExtraParticleCount = 400;

class Digest {
public:
    void add(const void *data, std::size_t size) {
        const unsigned char *bytes = static_cast<const unsigned char *>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value ^= bytes[i];
            value *= 1099511628211ull;  // FNV-1a 64-bit prime
        }
    }
    void add(float x) { add(&x, sizeof x); }
    void add(const SbVec3f &v) { add(v.getValue(), 3 * sizeof(float)); }
    void add(std::uint32_t x) { add(&x, sizeof x); }
    std::uint64_t value = 14695981039346656037ull;  // FNV-1a 64-bit offset basis
};

std::uint64_t particleDigest(const ParticleSystem &system) {
    Digest d;
    for (std::uint32_t i = 0; i < system.count; ++i) {
        const Particle &p = *system.particles[i];
        d.add(p.mass);
        d.add(p.position);
        d.add(p.previousPosition);
        d.add(p.velocity);
        d.add(p.force);
        d.add(system.translations[i]->translation.getValue());
    }
    d.add(system.centroid);
    for (const auto &cell : system.cells) {
        d.add(static_cast<std::uint32_t>(cell.size()));
        for (const Particle *p : cell)
            for (std::uint32_t i = 0; i < system.count; ++i)
                if (system.particles[i] == p)
                    d.add(i);
    }
    return d.value;
}

std::uint64_t rainDigest(const RainWorld &world) {
    Digest d;
    const HeightField &field = *world.heightField;
    for (const auto *buffer : {&field.current, &field.next})
        for (const auto &row : *buffer)
            for (const WaterCell &cell : row) {
                d.add(cell.height);
                d.add(cell.velocity);
            }
    d.add(field.vertices, 3 * sizeof(float) * static_cast<std::size_t>(field.nx) * field.ny);
    for (const RainDrop &drop : world.rainDrops->drops) {
        d.add(drop.position);
        d.add(drop.velocity);
        d.add(drop.mass);
    }
    for (const SoTranslation *t : world.rainDrops->translations)
        d.add(t->translation.getValue());
    return d.value;
}

// Runs steps, resetting once at the middle, and prints a digest at each
// checkpoint.
template <class World, class DigestOf>
void run(const char *name, World &world, int steps, float dt, DigestOf digestOf) {
    SoSeparator *scene = world.buildScene();
    scene->ref();
    std::printf("%s", name);
    for (int i = 1; i <= steps; ++i) {
        world.step(dt);
        if (i == steps / 2)
            world.reset();
        if (i % (steps / kCheckpoints) == 0)
            std::printf(" %016llx", static_cast<unsigned long long>(digestOf(world)));
    }
    std::printf("\n");
}

}  // namespace

int main() {
    SoDB::init();
    for (const ParticleBuild &build : kParticleBuilds) {
        ParticleWorld world(build.particleCount);
        run(build.program, world, kParticleSteps, 0.05f,
            [](ParticleWorld &w) { return particleDigest(*w.particleSystem); });
    }
    ParticleWorld extra(kExtraParticleCount);
    run("particles_400", extra, kParticleSteps, 0.05f,
        [](ParticleWorld &w) { return particleDigest(*w.particleSystem); });
    for (const RainVariant &variant : kRainVariants) {
        RainWorld world(variant);
        run(variant.program, world, kRainSteps, 0.02f, [](RainWorld &w) { return rainDigest(w); });
    }
    return 0;
}
