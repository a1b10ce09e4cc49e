// kestrel: particles dropped into an open box. Spheres fall from random
// heights under gravity, push and pull their near neighbours, lose speed to
// damping and bounce off the walls and the floor until they settle in a heap.
// The build picks the number of particles (particles/ParticleBuilds.h).

#include "particles/ParticleBuilds.h"
#include "particles/ParticleWorld.h"
#include "shell/BuildTable.h"
#include "shell/runViewer.h"

constexpr const ParticleBuild &build = buildRow(kParticleBuilds, KESTREL_PROGRAM);
constexpr const char *kBuiltPrograms[] = {KESTREL_BUILT_PROGRAMS};
static_assert(everyRowBuilt<kParticleBuilds, kBuiltPrograms>());

int main(int argc, char **argv) {
    return runViewer<ParticleWorld, kKestrelSettings>(argc, argv, build.particleCount);
}
