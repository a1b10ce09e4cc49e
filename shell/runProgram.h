#pragma once
// The body of both entry files. Included only by them: CMake defines
// KESTREL_PROGRAM (the program's name) for each program, and the entry file
// hands over the names CMake read out of the family's table
// (KESTREL_BUILT_PROGRAMS), so that a row picked or missed by mistake fails
// to compile (shell/BuildTable.h).

#include "shell/BuildTable.h"
#include "shell/Families.h"
#include "shell/runViewer.h"

template <class Family, const auto &builtPrograms>
int runProgram(int argc, char **argv) {
    static_assert(everyRowBuilt<Family::builds, builtPrograms>());
    constexpr const typename Family::Build &build = buildRow(Family::builds, KESTREL_PROGRAM);
    return runViewer<typename Family::World, Family::settings>(argc, argv,
                                                              Family::worldArgument(build));
}
