#pragma once
// The two families of programs. A family is its world, the settings record
// the shell runs it with and its table of builds, one row a program; the
// entry files, the benchmarks, the digest, the long run and the live-rate
// harness all take them from here, so a time step or a row is written once.

#include <cstring>
#include <type_traits>

#include "particles/ParticleBuilds.h"
#include "particles/ParticleWorld.h"
#include "shell/Settings.h"
#include "waves/RainBuilds.h"
#include "waves/RainWorld.h"

template <class WorldType, const Settings &settingsRecord, const auto &table>
struct FamilyRecord {
    using World = WorldType;
    using Build = std::remove_cvref_t<decltype(table[0])>;
    static constexpr const Settings &settings = settingsRecord;
    static constexpr const auto &builds = table;
};

// CMake's name for it: KESTREL_FAMILY_<program> is "particles".
struct ParticleFamily : FamilyRecord<ParticleWorld, kParticleSettings, kParticleBuilds> {
    // The world is made from the build's particle count.
    static unsigned worldArgument(const Build &build) { return build.particleCount; }
};

// CMake's name for it: KESTREL_FAMILY_<program> is "waves".
struct RainFamily : FamilyRecord<RainWorld, kRainSettings, kRainBuilds> {
    // The world is made from the whole row.
    static const Build &worldArgument(const Build &build) { return build; }
};

// Calls visit(Family{}) for each family, particles first, as CMake lists them.
template <class Visit>
void forEachFamily(Visit &&visit) {
    visit(ParticleFamily{});
    visit(RainFamily{});
}

// Calls visit(Family{}, row) for the row whose program is named program;
// false when no table has it.
template <class Visit>
bool visitBuild(const char *program, Visit &&visit) {
    bool found = false;
    forEachFamily([&](auto family) {
        using FamilyOf = decltype(family);
        for (const typename FamilyOf::Build &build : FamilyOf::builds)
            if (!found && std::strcmp(build.program, program) == 0) {
                found = true;
                visit(family, build);
            }
    });
    return found;
}
