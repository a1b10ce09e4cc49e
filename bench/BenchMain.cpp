// Coin's type system must exist before the benchmarks make their nodes.

#include <Inventor/SoDB.h>
#include <benchmark/benchmark.h>

int main(int argc, char **argv) {
    SoDB::init();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
