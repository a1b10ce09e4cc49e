// kestrel: particles dropped into an open box. Spheres fall from random
// heights under gravity, push and pull their near neighbours, lose speed to
// damping and bounce off the walls and the floor until they settle in a heap.
// The build picks the number of particles (particles/ParticleBuilds.h).

#include "shell/runProgram.h"

constexpr const char *kBuiltPrograms[] = {KESTREL_BUILT_PROGRAMS};
constexpr const char *kBuiltSummaries[] = {KESTREL_BUILT_SUMMARIES};

int main(int argc, char **argv) { return runProgram<ParticleFamily, kBuiltPrograms, kBuiltSummaries>(argc, argv); }
