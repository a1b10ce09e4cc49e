/*
 * Steps each build's world through a fixed run and reduces its state to hash strings, which the
 * digest test compares and the recorder stores. particleWorlds and rainWorlds only pair names with
 * closures; a run starts when a caller invokes digests. That call goes through run, which builds
 * the world and hands it to particleDigest or rainDigest at each checkpoint. The hash depends on
 * the order in which values are fed in, so adding, dropping or reordering an add call needs a new
 * record.
 */
#include "tests/digest/StateDigest.h"

#include <cstdint>
#include <cstdio>

#include <Inventor/SoDB.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTranslation.h>

#include "particles/ParticleSystem.h"
#include "shell/Families.h"
#include "tests/support/PinnedClock.h"

const char *const kRecordCommand = "cmake --build build/test --target record_state_digest";
// Each line starts with '#', which the test's reader skips, and ends in a newline because the
// recorder's fputs adds none. The 8 is plain text and has to follow kCheckpoints by hand.
const char *const kRecordHeader =
    "# Whole-state digests of every world at 8 checkpoints of a long run, reset\n"
    "# at the middle, the clock pinned: one line a build row (and particles_400).\n"
    "# Checked by tests/digest/DigestTest.cpp. After an intended change, re-record:\n"
    "#   cmake --build build/test --target record_state_digest\n";

namespace {

// Steps of each family's time step; the rain's run far into the subnormal
// regime of the damped water.
constexpr int kParticleSteps = 4000;
constexpr int kRainSteps = 20000;
// run divides the step count by this: 4000 / 8 gives a digest every 500 steps, 20000 / 8 every
// 2500. Fewer than 8 steps would make that interval zero and the modulo undefined.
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
    // Hashes the bit pattern, so 0.0 and -0.0 give different digests although they compare equal.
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
    // Cells hold pointers, whose addresses may differ between runs, so each entry is hashed as its
    // index in system.particles. The size goes in first to mark where a list ends: without it {1,
    // 2}, {} and {1}, {2} would feed the same bytes.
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

// Runs steps of the family's time step, resetting once at the middle, and
// digests the state at each checkpoint. The world is made here, with the
// clock pinned, so that every run starts alike.
template <class Family, class WorldArgument, class DigestOf>
std::string run(const WorldArgument &made, int steps, DigestOf digestOf) {
    // Declared before the world, so the clock is already pinned in the world's constructor and
    // stays so until the world is destroyed.
    const PinnedClock pinned;
    const float dt = Family::settings.timeStep;
    typename Family::World world(made);
    // Referenced and kept, as the program keeps its scene.
    world.buildScene()->ref();
    std::string digests;
    for (int i = 1; i <= steps; ++i) {
        world.step(dt);
        if (i == steps / 2)
            world.reset();
        // The middle step is also a checkpoint, and the reset comes first: of 4000 steps, step
        // 2000 gives the fourth digest, taken just after the reset.
        if (i % (steps / kCheckpoints) == 0) {
            char word[20];
            // A space, 16 zero-padded hex digits and the terminator fill 18 of the 20 bytes.
            std::snprintf(word, sizeof word, "%s%016llx", digests.empty() ? "" : " ",
                          static_cast<unsigned long long>(digestOf(world)));
            digests += word;
        }
    }
    return digests;
}

std::string particleRun(unsigned count) {
    return run<ParticleFamily>(count, kParticleSteps, [](const ParticleWorld &w) {
        return particleDigest(*w.particleSystem);
    });
}

}  // namespace

std::vector<DigestedWorld> particleWorlds() {
    std::vector<DigestedWorld> worlds;
    // The closure outlives this loop, so build must stay a reference into the static table; a loop
    // copy would dangle by the time digests is called.
    for (const ParticleBuild &build : ParticleFamily::builds)
        worlds.push_back({build.program, [&build] {
                              return particleRun(ParticleFamily::worldArgument(build));
                          }});
    // Longer cell lists than any build's, for the loop over pair terms.
    worlds.push_back({"particles_400", [] { return particleRun(kExtraParticleCount); }});
    return worlds;
}

std::vector<DigestedWorld> rainWorlds() {
    std::vector<DigestedWorld> worlds;
    for (const RainBuild &build : RainFamily::builds)
        worlds.push_back({build.program, [&build] {
                              return run<RainFamily>(RainFamily::worldArgument(build), kRainSteps,
                                                     rainDigest);
                          }});
    return worlds;
}
