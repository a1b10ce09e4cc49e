// Every build's world runs headless for many ticks at its family's time
// step: every value stays finite, no tick ends with a particle outside the
// box's walls or under its floor, and the process stops taking memory once
// warmed up. How full the particle box's cell lists get is recorded as
// figures. Each world is kept for the life of the process, under a
// referenced root, as the program keeps it. KESTREL_LONGRUN_TICKS sets the
// length (10^4 unless set; the full 10^6-tick run is scripts/longrun.sh).
// The figures are printed and recorded.

#include <Inventor/nodes/SoSeparator.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "particles/ParticleSystem.h"
#include "shell/Families.h"
#include "tests/longrun/AllocationCounter.h"
#include "tests/longrun/ProcessMemory.h"
#include "tests/support/ParticleCells.h"

static void PrintTo(const ParticleBuild &build, std::ostream *os) { *os << build.program; }
static void PrintTo(const RainBuild &build, std::ostream *os) { *os << build.program; }

namespace {

constexpr float kParticleTimeStep = ParticleFamily::settings.timeStep;  // seconds per tick
constexpr float kRainTimeStep = RainFamily::settings.timeStep;          // seconds per tick
constexpr long kDefaultTicks = 10000;
constexpr long kWaterCheckEvery = 100;  // ticks; a non-finite height never turns finite again
constexpr float kBoxHalfWidth = 2.5f;   // scene units, from the centre to each wall

long tickCount() {
    const char *text = std::getenv("KESTREL_LONGRUN_TICKS");
    if (!text || !*text) return kDefaultTicks;
    char *end = nullptr;
    const long ticks = std::strtol(text, &end, 10);
    return (*end == '\0' && ticks > 0) ? ticks : kDefaultTicks;
}

// Memory is taken while the world finds its working set (Coin's caches, and
// a cell list that outgrows its first storage); from here on it must stay
// level.
long warmUpTicks(long ticks) { return std::max(1L, ticks / 10); }

bool finite(const SbVec3f &v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Builds the world's scene under a root that is referenced and never
// released, so that field changes notify a real graph, and keeps the world
// reachable to the end, as the program does.
// Plain pointers that no destructor clears at exit, so that a leak checker
// finds the worlds reachable, as it finds the program's.
template <class World>
World *keptWorld(World *world) {
    static std::vector<const void *> *kept = new std::vector<const void *>;
    SoSeparator *root = new SoSeparator;
    root->ref();
    root->addChild(world->buildScene());
    kept->push_back(root);
    kept->push_back(world);
    return world;
}

// Memory figures at the end of the warm-up and at the end of the run, and
// the most allocations alive beyond those alive at the end of the warm-up.
struct MemoryFigures {
    long peakKiBAtWarmUp = 0;
    long peakKiBAtEnd = 0;
    long heapBytesAtWarmUp = 0;
    long heapBytesAtEnd = 0;
    long callsAtWarmUp = 0;
    long callsAfterWarmUp = 0;
    long liveAtWarmUp = 0;
    long mostLiveBeyondWarmUp = 0;

    // The probes' own first use (stdio buffers, the allocator's statistics)
    // is paid here, before the run, and not counted as the run's growth.
    MemoryFigures() { atWarmUp(); }
    void atWarmUp() {
        peakKiBAtWarmUp = ProcessMemory::peakResidentKiB();
        heapBytesAtWarmUp = ProcessMemory::heapInUseBytes();
        callsAtWarmUp = AllocationCounter::calls();
    }
    // After each tick of a run whose warm-up ends at tick warmUp.
    void afterTick(long tick, long warmUp) {
        const long live = AllocationCounter::live();
        if (tick == warmUp) {
            liveAtWarmUp = live;
            atWarmUp();
        } else if (tick > warmUp) {
            mostLiveBeyondWarmUp = std::max(mostLiveBeyondWarmUp, live - liveAtWarmUp);
        }
    }
    void atEnd() {
        peakKiBAtEnd = ProcessMemory::peakResidentKiB();
        heapBytesAtEnd = ProcessMemory::heapInUseBytes();
        callsAfterWarmUp = AllocationCounter::calls() - callsAtWarmUp;
    }
    void record(std::ostream &out) const {
        ::testing::Test::RecordProperty("peakKiBAtWarmUp", std::to_string(peakKiBAtWarmUp));
        ::testing::Test::RecordProperty("peakKiBAtEnd", std::to_string(peakKiBAtEnd));
        ::testing::Test::RecordProperty("heapBytesAtWarmUp", std::to_string(heapBytesAtWarmUp));
        ::testing::Test::RecordProperty("heapBytesAtEnd", std::to_string(heapBytesAtEnd));
        ::testing::Test::RecordProperty("allocationsAfterWarmUp", std::to_string(callsAfterWarmUp));
        out << "peak RSS " << peakKiBAtWarmUp << " KiB after warm-up, " << peakKiBAtEnd
            << " KiB at end; heap in use " << heapBytesAtWarmUp << " -> " << heapBytesAtEnd
            << " bytes; operator new calls after warm-up " << callsAfterWarmUp;
    }
};

class ParticleWorldLongRun : public ::testing::Test,
                             public ::testing::WithParamInterface<ParticleBuild> {};

TEST_P(ParticleWorldLongRun, StaysFiniteAndLevelInMemory) {
    const long ticks = tickCount();
    const long warmUp = warmUpTicks(ticks);
    ParticleWorld *world = keptWorld(new ParticleWorld(ParticleFamily::worldArgument(GetParam())));
    const ParticleSystem &system = *world->particleSystem;

    // The cell lists keep their storage once it has grown, so the whole
    // heap must stay as it was after warm-up.
    std::size_t mostEntries = totalEntries(system);
    std::size_t mostInOneList = longestList(system);
    float highest = 0.0f;
    long ticksWithParticleOutside = 0;
    MemoryFigures memory;
    for (long tick = 1; tick <= ticks; ++tick) {
        world->step(kParticleTimeStep);
        bool outside = false;
        for (const Particle *p : system.particles) {
            ASSERT_TRUE(finite(p->position) && finite(p->velocity) && finite(p->force))
                << "tick " << tick;
            highest = std::max(highest, p->position[2]);
            outside = outside || std::fabs(p->position[0]) > kBoxHalfWidth ||
                      std::fabs(p->position[1]) > kBoxHalfWidth || p->position[2] < 0.0f;
        }
        ticksWithParticleOutside += outside ? 1 : 0;
        ASSERT_TRUE(finite(system.centroid)) << "tick " << tick;
        const std::size_t entries = totalEntries(system);
        mostEntries = std::max(mostEntries, entries);
        mostInOneList = std::max(mostInOneList, longestList(system));
        memory.afterTick(tick, warmUp);
    }
    memory.atEnd();

    EXPECT_EQ(memory.mostLiveBeyondWarmUp, 0) << "allocations grew after warm-up";
    EXPECT_EQ(ticksWithParticleOutside, 0) << "ticks ending with a particle outside the walls";
    RecordProperty("ticks", std::to_string(ticks));
    RecordProperty("mostCellEntries", std::to_string(mostEntries));
    RecordProperty("longestCellList", std::to_string(mostInOneList));
    RecordProperty("ticksWithParticleOutside", std::to_string(ticksWithParticleOutside));
    std::cout << GetParam().program << ": " << ticks << " ticks; most cell entries "
              << mostEntries << " (N " << system.count << "), longest list " << mostInOneList
              << "; highest z " << highest << "; ticks ending with a particle outside the walls "
              << ticksWithParticleOutside << "; ";
    memory.record(std::cout);
    std::cout << std::endl;
}

// Named after the family, as CMake names it, so that a program's run is
// <family>/*/<program>.
INSTANTIATE_TEST_SUITE_P(particles, ParticleWorldLongRun, ::testing::ValuesIn(ParticleFamily::builds),
                         [](const ::testing::TestParamInfo<ParticleBuild> &info) {
                             return std::string(info.param.program);
                         });

class RainWorldLongRun : public ::testing::Test, public ::testing::WithParamInterface<RainBuild> {};

TEST_P(RainWorldLongRun, StaysFiniteAndAllocatesNothing) {
    const long ticks = tickCount();
    const long warmUp = warmUpTicks(ticks);
    RainWorld *world = keptWorld(new RainWorld(RainFamily::worldArgument(GetParam())));
    const HeightField &water = *world->heightField;

    float lowest = 0.0f;
    float highest = 0.0f;
    auto checkWater = [&](long tick) {
        for (const auto *buffer : {&water.current, &water.next})
            for (const std::vector<WaterCell> &row : *buffer)
                for (const WaterCell &cell : row) {
                    ASSERT_TRUE(std::isfinite(cell.height) && std::isfinite(cell.velocity))
                        << "tick " << tick;
                    lowest = std::min(lowest, cell.height);
                    highest = std::max(highest, cell.height);
                }
        for (int k = 0; k < 3 * water.nx * water.ny; ++k)
            ASSERT_TRUE(std::isfinite(water.vertices[k])) << "tick " << tick;
    };

    MemoryFigures memory;
    for (long tick = 1; tick <= ticks; ++tick) {
        world->step(kRainTimeStep);
        for (const RainDrop &drop : world->rainDrops->drops)
            ASSERT_TRUE(finite(drop.position) && finite(drop.velocity)) << "tick " << tick;
        if (tick % kWaterCheckEvery == 0 || tick == ticks) {
            checkWater(tick);
            if (HasFatalFailure()) return;
        }
        memory.afterTick(tick, warmUp);
    }
    memory.atEnd();

    EXPECT_EQ(memory.mostLiveBeyondWarmUp, 0) << "allocations grew after warm-up";
    EXPECT_EQ(memory.callsAfterWarmUp, 0) << "a step allocated";
    RecordProperty("ticks", std::to_string(ticks));
    std::cout << GetParam().program << ": " << ticks << " ticks; heights " << lowest << " to "
              << highest << "; ";
    memory.record(std::cout);
    std::cout << std::endl;
}

INSTANTIATE_TEST_SUITE_P(waves, RainWorldLongRun, ::testing::ValuesIn(RainFamily::builds),
                         [](const ::testing::TestParamInfo<RainBuild> &info) {
                             return std::string(info.param.program);
                         });

}  // namespace
