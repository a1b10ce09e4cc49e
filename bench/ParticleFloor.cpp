// The drawing floor of the particle builds (bench/DrawingFloor.h): the
// build's spheres at their start positions and the box, redrawn at a given
// rate with every particle's translation touched before each frame.

#include <cstdio>
#include <cstring>

#include "bench/DrawingFloor.h"
#include "particles/ParticleBuilds.h"

int main(int argc, char **argv) {
    for (const ParticleBuild &build : kParticleBuilds)
        if (argc > 1 && std::strcmp(build.program, argv[1]) == 0)
            return drawing_floor::run<ParticleWorld, kKestrelSettings>(argc, argv, build.particleCount);
    std::fprintf(stderr, "%s: not a particle build: %s\n", argv[0], argc > 1 ? argv[1] : "(none)");
    return 2;
}
