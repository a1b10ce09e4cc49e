// kestrel: particles dropped into an open box. Spheres fall from random
// heights under gravity, push and pull their near neighbours, lose speed to
// damping and bounce off the walls and the floor until they settle in a heap.
// The build picks the number of particles (particles/ParticleBuilds.h).

#include "shell/BuildTable.h"
#include "shell/Families.h"
#include "shell/runViewer.h"

using Family = ParticleFamily;
constexpr const Family::Build &build = buildRow(Family::builds, KESTREL_PROGRAM);
constexpr const char *kBuiltPrograms[] = {KESTREL_BUILT_PROGRAMS};
static_assert(everyRowBuilt<Family::builds, kBuiltPrograms>());

int main(int argc, char **argv) {
    return runViewer<Family::World, Family::settings>(argc, argv, Family::worldArgument(build));
}
