// The drawing floor of the particle builds (bench/DrawingFloor.h): the
// build's spheres at their start positions and the box, redrawn at a given
// rate with every particle's translation touched before each frame.

#include <cstdio>
#include <cstring>

#include "bench/DrawingFloor.h"
#include "shell/Families.h"

int main(int argc, char **argv) {
    for (const ParticleFamily::Build &build : ParticleFamily::builds)
        if (argc > 1 && std::strcmp(build.program, argv[1]) == 0)
            return drawing_floor::run<ParticleFamily::World, ParticleFamily::settings>(argc, argv, ParticleFamily::worldArgument(build));
    std::fprintf(stderr, "%s: not a particle build: %s\n", argv[0], argc > 1 ? argv[1] : "(none)");
    return 2;
}
