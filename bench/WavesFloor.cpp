// The drawing floor of the water builds (bench/DrawingFloor.h): the
// build's flat water and drops at their start positions, redrawn at a
// given rate with the surface's vertices and every drop's translation
// touched before each frame.

#include <cstdio>
#include <cstring>

#include "bench/DrawingFloor.h"
#include "shell/Families.h"

int main(int argc, char **argv) {
    for (const RainFamily::Build &build : RainFamily::builds)
        if (argc > 1 && std::strcmp(build.program, argv[1]) == 0)
            return drawing_floor::run<RainFamily::World, RainFamily::settings>(argc, argv, RainFamily::worldArgument(build));
    std::fprintf(stderr, "%s: not a water build: %s\n", argv[0], argc > 1 ? argv[1] : "(none)");
    return 2;
}
