// HeightField::step and RainWorld::step, after the waves have spread over the
// whole grid and again after a long run. In the damped variants the heights
// away from the drops shrink into subnormal floats, which never round away to
// zero (a damping factor above one half keeps the smallest subnormal as it
// is) and which the processor may handle far more slowly than normal floats.

#include <array>
#include <cmath>
#include <cstddef>
#include <map>

#include <benchmark/benchmark.h>

#include "bench/BenchScene.h"
#include "waves/HeightField.h"
#include "waves/RainVariants.h"
#include "waves/RainWorld.h"

namespace {

constexpr float kDt = 0.02f;  // seconds, the programs' time step
// Spacing of the larger fields, scene units: the variants' finer spacing, on
// a larger area. A finer one would break the wave step's stability limit at
// this time step (20 units/s x 0.02 s over 0.5 units is 0.8, above 1/sqrt 2).
constexpr float kLargeFieldSpacing = 1.0f;
constexpr float kPushDepth = -1.0f;  // scene units, the start disturbance
constexpr int kPushEvery = 7;        // cells between two pushed cells, both ways

bool subnormal(float x) { return std::fpclassify(x) == FP_SUBNORMAL; }

// Share of interior cells whose height or velocity is a subnormal float.
double subnormalShare(const HeightField &field) {
    std::size_t count = 0;
    for (int i = 1; i <= field.nx; ++i)
        for (int j = 1; j <= field.ny; ++j) {
            const WaterCell &cell = field.current[i][j];
            count += (subnormal(cell.height) || subnormal(cell.velocity)) ? 1 : 0;
        }
    const double cells = static_cast<double>(field.nx) * field.ny;
    return cells > 0.0 ? static_cast<double>(count) / cells : 0.0;
}

void setCellCounters(benchmark::State &state, const HeightField &field) {
    const double cells = static_cast<double>(field.nx) * field.ny;
    state.counters["cells"] = cells;
    state.counters["subnormal_share"] = subnormalShare(field);
    // Inverted rate: seconds per cell.
    state.counters["per_cell"] =
        benchmark::Counter(cells * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A warmed-up field or world, made once per set of arguments and kept for
// every run the library asks for, so the warm-up is paid only once.
template <class Warmed, std::size_t ArgCount>
Warmed &warmed(const benchmark::State &state) {
    static std::map<std::array<long, ArgCount>, Warmed *> made;  // kept to the end, as in the programs
    std::array<long, ArgCount> key;
    for (std::size_t i = 0; i < ArgCount; ++i)
        key[i] = state.range(i);
    Warmed *&w = made[key];
    if (!w)
        w = new Warmed(state);
    return *w;
}

// Args: cells along each side, damping in hundredths (100: undamped), steps
// of warm-up. The field starts flat with a lattice of pushed-down cells.
struct WarmedField {
    explicit WarmedField(const benchmark::State &state)
        : field(makeField(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)))),
          scene((field->reset(), field->buildScene())) {
        for (int i = 1; i <= field->nx; i += kPushEvery)
            for (int j = 1; j <= field->ny; j += kPushEvery)
                field->current[i][j].height = kPushDepth;
        for (long i = 0; i < state.range(2); ++i)
            field->step(kDt);
    }
    static HeightField *makeField(int side, int dampingPercent) {
        // The variants' fields span 100 units; the larger ones keep spacing 1.
        const float spacing = side <= 100 ? 100.0f / static_cast<float>(side) : kLargeFieldSpacing;
        const int half = static_cast<int>(static_cast<float>(side) * spacing / 2.0f);
        return new HeightField(-half, half, -half, half, spacing,
                               static_cast<float>(dampingPercent) / 100.0f);
    }
    HeightField *field;
    BenchScene scene;
};

void heightFieldStep(benchmark::State &state) {
    HeightField &field = *warmed<WarmedField, 3>(state).field;
    for (auto _ : state)
        field.step(kDt);
    setCellCounters(state, field);
}

// Args: variant index (0..3 for A..D), steps of warm-up.
struct WarmedRain {
    explicit WarmedRain(const benchmark::State &state)
        : world(kRainVariants[state.range(0)]), scene(world.buildScene()) {
        for (long i = 0; i < state.range(1); ++i)
            world.step(kDt);
    }
    RainWorld world;
    BenchScene scene;
};

void rainWorldStep(benchmark::State &state) {
    const RainVariant &variant = kRainVariants[state.range(0)];
    state.SetLabel(variant.program);
    RainWorld &world = warmed<WarmedRain, 2>(state).world;
    for (auto _ : state)
        world.step(kDt);
    setCellCounters(state, *world.heightField);
    state.counters["drops"] = variant.dropCount;
}

// Warm-ups, steps of 0.02 s: spread (the fronts have crossed the grid) and
// long (five minutes of the program running).
constexpr int kSpreadSteps = 500;
constexpr int kLongSteps = 15000;

void heightFieldArgs(benchmark::internal::Benchmark *b) {
    struct Row { int side, dampingPercent; };
    const Row rows[] = {{50, 80}, {100, 60}, {50, 100}, {100, 100},  // A, B, C, D
                        {200, 100}, {400, 100}, {200, 80}, {400, 80}};
    for (const Row &row : rows)
        for (int warmUp : {kSpreadSteps, kLongSteps})
            b->Args({row.side, row.dampingPercent, warmUp});
}

void rainWorldArgs(benchmark::internal::Benchmark *b) {
    for (int variant = 0; variant < 4; ++variant)
        for (int warmUp : {kSpreadSteps, kLongSteps})
            b->Args({variant, warmUp});
}

}  // namespace

BENCHMARK(heightFieldStep)
    ->Name("HeightField/step")
    ->ArgNames({"side", "damping%", "warmup"})
    ->Apply(heightFieldArgs)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(rainWorldStep)
    ->Name("RainWorld/step")
    ->ArgNames({"variant", "warmup"})
    ->Apply(rainWorldArgs)
    ->Unit(benchmark::kMicrosecond);
