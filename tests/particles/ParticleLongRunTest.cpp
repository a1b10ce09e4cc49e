// Every build run for 10^4 steps of 0.05 s: the state stays finite. The
// fullest the cell lists get and whether any particle ends a step outside
// the walls are recorded as figures, not asserted.

#include <cmath>
#include <cstddef>
#include <iostream>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "particles/ParticleBuilds.h"
#include "particles/ParticleSystem.h"
#include "particles/ParticleWorld.h"
#include "tests/particles/ParticleTestSupport.h"

// googletest looks PrintTo up through the argument's type, so this stands outside the unnamed
// namespace below.
static void PrintTo(const ParticleBuild &build, std::ostream *os) { *os << build.program; }

namespace {

constexpr int kSteps = 10000;
// 10000 steps of this length make 500 seconds of simulated time.
constexpr float kDt = 0.05f;       // seconds
constexpr float kHalfWidth = 2.5f;  // scene units, the box's walls

bool finite(const SbVec3f &v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

class ParticleLongRun : public ::testing::TestWithParam<ParticleBuild> {};

TEST_P(ParticleLongRun, StaysFinite) {
    ParticleWorld world(GetParam().particleCount);
    const ParticleSystem &system = *world.particleSystem;
    // Counted before the first step, so that the starting lists can set the maximum too.
    std::size_t mostEntries = totalEntries(system);
    int stepsWithParticleOutside = 0;
    for (int step = 0; step < kSteps; ++step) {
        world.step(kDt);
        bool outside = false;
        for (const Particle *p : system.particles) {
            // Checked before the walls: a NaN coordinate compares false there and would pass as
            // inside.
            ASSERT_TRUE(finite(p->position) && finite(p->velocity) && finite(p->force))
                << "step " << step;
            // Strict comparisons, so a particle exactly on a wall or the floor counts as inside: x
            // = 2.5 does, x = 2.6 does not. Height has no upper limit here.
            outside = outside || std::fabs(p->position[0]) > kHalfWidth ||
                      std::fabs(p->position[1]) > kHalfWidth || p->position[2] < 0.0f;
        }
        ASSERT_TRUE(finite(system.centroid)) << "step " << step;
        // A step counts once, however many particles are outside.
        stepsWithParticleOutside += outside ? 1 : 0;
        const std::size_t entries = totalEntries(system);
        if (entries > mostEntries)
            mostEntries = entries;
    }
    RecordProperty("mostCellEntries", static_cast<int>(mostEntries));
    RecordProperty("stepsWithParticleOutside", stepsWithParticleOutside);
    std::cout << GetParam().program << ": N " << system.count << ", most cell entries "
              << mostEntries << ", steps with a particle outside the walls "
              << stepsWithParticleOutside << "\n";
}

INSTANTIATE_TEST_SUITE_P(Builds, ParticleLongRun, ::testing::ValuesIn(kParticleBuilds),
                         [](const ::testing::TestParamInfo<ParticleBuild> &info) {
                             // This becomes part of the test's name, where googletest accepts only
                             // letters, digits and underscores and no duplicates.
                             return std::string(info.param.program);
                         });

}  // namespace
