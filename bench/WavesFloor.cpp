// The drawing floor of the water builds (bench/DrawingFloor.h): the
// variant's flat water and drops at their start positions, redrawn at a
// given rate with the surface's vertices and every drop's translation
// touched before each frame.

#include <cstdio>
#include <cstring>

#include "bench/DrawingFloor.h"
#include "waves/RainVariants.h"

int main(int argc, char **argv) {
    for (const RainVariant &variant : kRainVariants)
        if (argc > 1 && std::strcmp(variant.program, argv[1]) == 0)
            return drawing_floor::run<RainWorld, kWavesSettings>(argc, argv, variant);
    std::fprintf(stderr, "%s: not a water build: %s\n", argv[0], argc > 1 ? argv[1] : "(none)");
    return 2;
}
