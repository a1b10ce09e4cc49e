// kestrel_waves: rain on a square pond. The water is a height field moved by
// the wave equation; drops fall straight down, push the water under them as
// they sink in and start again from above, so rings spread and cross. The
// build picks the grid spacing, the number of drops and the damping
// (waves/RainVariants.h).

#include "shell/BuildTable.h"
#include "shell/runViewer.h"
#include "waves/RainVariants.h"
#include "waves/RainWorld.h"

constexpr const RainVariant &variant = buildRow(kRainVariants, KESTREL_PROGRAM);
constexpr const char *kBuiltPrograms[] = {KESTREL_BUILT_PROGRAMS};
static_assert(everyRowBuilt<kRainVariants, kBuiltPrograms>());

int main(int argc, char **argv) { return runViewer<RainWorld, kWavesSettings>(argc, argv, variant); }
