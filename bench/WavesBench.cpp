// HeightField::step and RainWorld::step, after the waves have spread over the
// whole grid and again after a long run: every build's field and world
// (the rows of waves/RainBuilds.h), then larger fields to show how the cost
// grows with the cells. In the damped builds the heights away from the
// drops shrink into subnormal floats, which never round away to zero (a
// damping factor above one half keeps the smallest subnormal as it is) and
// which the processor may handle far more slowly than normal floats.

#include <cmath>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchScene.h"
#include "shell/Families.h"
#include "waves/HeightField.h"

namespace {

constexpr float kDt = RainFamily::settings.timeStep;  // seconds, the programs' time step
// Spacing of the larger fields, scene units: the builds' finer spacing, on
// a larger area. A finer one would break the wave step's stability limit at
// this time step (20 units/s x 0.02 s over 0.5 units is 0.8, above 1/sqrt 2).
constexpr float kLargeFieldSpacing = 1.0f;
constexpr int kLargeFieldHalfSides[] = {100, 200};  // scene units
constexpr float kPushDepth = -1.0f;  // scene units, the start disturbance
constexpr int kPushEvery = 7;        // cells between two pushed cells, both ways
// Warm-ups, steps of 0.02 s: spread (the fronts have crossed the grid) and
// long (five minutes of the program running).
constexpr int kWarmUps[] = {500, 15000};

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

struct FieldShape {
    int xMin, xMax, yMin, yMax;  // scene units
    float spacing;               // scene units
    float heightDamping;
};

// The field starts flat with a lattice of pushed-down cells.
struct WarmedField {
    WarmedField(const FieldShape &shape, int warmUp)
        : field(new HeightField(shape.xMin, shape.xMax, shape.yMin, shape.yMax, shape.spacing,
                                shape.heightDamping)),
          scene((field->reset(), field->buildScene())) {
        for (int i = 1; i <= field->nx; i += kPushEvery)
            for (int j = 1; j <= field->ny; j += kPushEvery)
                field->current[i][j].height = kPushDepth;
        for (int i = 0; i < warmUp; ++i)
            field->step(kDt);
    }
    void time(benchmark::State &state) {
        for (auto _ : state)
            field->step(kDt);
        setCellCounters(state, *field);
    }
    HeightField *field;
    BenchScene scene;
};

struct WarmedRain {
    WarmedRain(const RainBuild &build, int warmUp)
        : build(build), world(RainFamily::worldArgument(build)), scene(world.buildScene()) {
        for (int i = 0; i < warmUp; ++i)
            world.step(kDt);
    }
    void time(benchmark::State &state) {
        state.SetLabel(build.program);
        for (auto _ : state)
            world.step(kDt);
        setCellCounters(state, *world.heightField);
        state.counters["drops"] = build.dropCount;
    }
    RainBuild build;
    RainWorld world;
    BenchScene scene;
};

// One benchmark of a Warmed made from `from` and warmUp steps. It is made at
// its first run and kept for every later run the library asks for (and to
// the end, as the programs keep theirs), so the warm-up is paid only once.
template <class Warmed, class From>
void registerWarmed(const std::string &name, const From &from, int warmUp) {
    Warmed *warmed = nullptr;
    auto time = [=](benchmark::State &state) mutable {
        if (!warmed)
            warmed = new Warmed(from, warmUp);
        warmed->time(state);
    };
    benchmark::RegisterBenchmark(name.c_str(), time)->Unit(benchmark::kMicrosecond);
}

// Named as Google Benchmark names arguments, which the plot reads: cells
// along each side, damping in hundredths (100: none), warm-up.
bool registerAll() {
    std::vector<FieldShape> shapes;
    for (const RainBuild &build : RainFamily::builds)
        shapes.push_back(
            {gridXMin, gridXMax, gridYMin, gridYMax, build.gridSpacing, build.heightDamping});
    for (float heightDamping : {1.0f, 0.8f})
        for (int half : kLargeFieldHalfSides)
            shapes.push_back({-half, half, -half, half, kLargeFieldSpacing, heightDamping});
    for (const FieldShape &shape : shapes)
        for (int warmUp : kWarmUps)
            registerWarmed<WarmedField>(
                "HeightField/step/side:" +
                    std::to_string(HeightField::cellsAlong(shape.xMax - shape.xMin, shape.spacing)) +
                    "/damping%:" + std::to_string(std::lround(100.0f * shape.heightDamping)) +
                    "/warmup:" + std::to_string(warmUp),
                shape, warmUp);

    for (std::size_t v = 0; v < std::size(RainFamily::builds); ++v)
        for (int warmUp : kWarmUps)
            registerWarmed<WarmedRain>("RainWorld/step/build:" + std::to_string(v) +
                                           "/warmup:" + std::to_string(warmUp),
                                       RainFamily::builds[v], warmUp);
    return true;
}
const bool registered = registerAll();

}  // namespace
