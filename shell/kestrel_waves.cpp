// kestrel_waves: rain on a square pond. The water is a height field moved by
// the wave equation; drops fall straight down, push the water under them as
// they sink in and start again from above, so rings spread and cross. The
// build picks the grid spacing, the number of drops and the damping
// (waves/RainBuilds.h).

#include "shell/BuildTable.h"
#include "shell/Families.h"
#include "shell/runViewer.h"

using Family = RainFamily;
constexpr const Family::Build &build = buildRow(Family::builds, KESTREL_PROGRAM);
constexpr const char *kBuiltPrograms[] = {KESTREL_BUILT_PROGRAMS};
static_assert(everyRowBuilt<Family::builds, kBuiltPrograms>());

int main(int argc, char **argv) {
    return runViewer<Family::World, Family::settings>(argc, argv, Family::worldArgument(build));
}
