// kestrel_waves: rain on a square pond. The water is a height field moved by
// the wave equation; drops fall straight down, push the water under them as
// they sink in and start again from above, so rings spread and cross. The
// build picks the grid spacing, the number of drops and the damping
// (waves/RainBuilds.h).

#include "shell/runProgram.h"

constexpr const char *kBuiltPrograms[] = {KESTREL_BUILT_PROGRAMS};
constexpr const char *kBuiltSummaries[] = {KESTREL_BUILT_SUMMARIES};

int main(int argc, char **argv) { return runProgram<RainFamily, kBuiltPrograms, kBuiltSummaries>(argc, argv); }
