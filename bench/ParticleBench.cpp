// ParticleWorld::step in the steady state: the particles dropped at the start
// have settled into a heap and only jostle. The builds' counts (the rows of
// particles/ParticleBuilds.h), then larger ones to show how the cost grows
// with N; unwatched, the builds' counts alone.

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <utility>

#include <benchmark/benchmark.h>

#include "bench/BenchScene.h"
#include "particles/PairTerms.h"
#include "particles/ParticleSystem.h"
#include "shell/Families.h"

namespace {

constexpr float kDt = ParticleFamily::settings.timeStep;  // seconds, the programs' time step
constexpr int kSettleSteps = 2000;    // 100 simulated seconds: dropped, bounced, settled
constexpr int kPairSampleSteps = 100; // steps over which pairs per step are averaged
constexpr unsigned kLargerCounts[] = {400, 800, 1600, 3200};

// Pairs the force loop visits when every particle looks into its cell, with
// its own entry left out as the step leaves it out. Counted between steps;
// a step re-files particles as it goes, so this is the count to within the
// few entries that change cell during one step.
std::size_t pairsAtRest(const ParticleSystem &system) {
    std::size_t pairs = 0;
    for (const Particle *p : system.particles) {
        const auto &cell = system.cells[system.cellIndex(*p)];
        pairs += cell.size() - static_cast<std::size_t>(std::count(cell.begin(), cell.end(), p));
    }
    return pairs;
}

// A settled world, made once per count and kept for every run the library
// asks for, so the settling is paid only once. Unwatched, its scene is never
// built: the translations it writes have no parents to notify, which shows
// what Coin's notification of a watched scene costs the step.
struct SettledWorld {
    SettledWorld(unsigned count, bool watched)
        : world(count), scene(watched ? new BenchScene(world.buildScene()) : nullptr) {
        for (int i = 0; i < kSettleSteps; ++i)
            world.step(kDt);
        for (int i = 0; i < kPairSampleSteps; ++i) {
            pairsPerStep += static_cast<double>(pairsAtRest(*world.particleSystem));
            world.step(kDt);
        }
        pairsPerStep /= kPairSampleSteps;
    }
    ParticleWorld world;
    BenchScene *scene;
    double pairsPerStep = 0.0;
};

SettledWorld &settledWorld(unsigned count, bool watched) {
    // Kept to the end, as the programs keep theirs.
    static std::map<std::pair<unsigned, bool>, SettledWorld *> worlds;
    SettledWorld *&settled = worlds[{count, watched}];
    if (!settled)
        settled = new SettledWorld(count, watched);
    return *settled;
}

void stepSettled(benchmark::State &state, unsigned count, bool watched) {
    SettledWorld &settled = settledWorld(count, watched);
    ParticleWorld &world = settled.world;
    const double pairs = settled.pairsPerStep;

    for (auto _ : state)
        world.step(kDt);

    const double steps = static_cast<double>(state.iterations());
    state.counters["particles"] = count;
    state.counters["pairs_per_step"] = pairs;
    // Inverted rates: seconds per pair and per particle.
    state.counters["per_pair"] =
        benchmark::Counter(pairs * steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_particle"] =
        benchmark::Counter(count * steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void particleWorldStep(benchmark::State &state) {
    stepSettled(state, static_cast<unsigned>(state.range(0)), state.range(1) != 0);
}

// Args: N, watched (1) or not (0).
void particleWorldArgs(benchmark::internal::Benchmark *b) {
    std::set<unsigned> builds;
    for (const ParticleBuild &build : ParticleFamily::builds)
        builds.insert(ParticleFamily::worldArgument(build));
    std::set<unsigned> watched = builds;
    watched.insert(std::begin(kLargerCounts), std::end(kLargerCounts));
    for (unsigned count : watched)
        b->Args({count, 1});
    for (unsigned count : builds)
        b->Args({count, 0});
}

// The same watched worlds, the pair terms taken 4 and, where AVX runs, 8 at
// a time: both widths on the same settled heap, so that the figures differ
// by the width alone (each process drops its particles anew).
void particleWorldLanes(benchmark::State &state) {
    const unsigned width = static_cast<unsigned>(state.range(1));
    const unsigned before = pairTermLanes();
    if (!usePairTermLanes(width)) {
        state.SkipWithError("this processor takes no such width");
        return;
    }
    stepSettled(state, static_cast<unsigned>(state.range(0)), true);
    usePairTermLanes(before);
}

void particleWorldLanesArgs(benchmark::internal::Benchmark *b) {
    for (unsigned count : {200u, 800u})
        for (int width : {4, 8})
            b->Args({count, width});
}

}  // namespace

BENCHMARK(particleWorldLanes)
    ->Name("ParticleWorld/step_lanes")
    ->ArgNames({"N", "lanes"})
    ->Apply(particleWorldLanesArgs)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(particleWorldStep)
    ->Name("ParticleWorld/step")
    ->ArgNames({"N", "watched"})
    ->Apply(particleWorldArgs)
    ->Unit(benchmark::kMicrosecond);
