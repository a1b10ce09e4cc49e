#pragma once
// The body of both entry files. Included only by them: CMake defines
// KESTREL_PROGRAM (the program's name) for each program, and the entry file
// hands over the names and summaries CMake read out of the family's table
// (KESTREL_BUILT_PROGRAMS, KESTREL_BUILT_SUMMARIES), so that a row picked,
// missed or misread by mistake fails to compile (shell/BuildTable.h).

#include "shell/BuildTable.h"
#include "shell/Families.h"
#include "shell/runViewer.h"

template <class Family, const auto &builtPrograms, const auto &builtSummaries>
int runProgram(int argc, char **argv) {
    static_assert(everyRowBuilt<Family::builds, builtPrograms, builtSummaries>());
    constexpr const typename Family::Build &build = buildRow(Family::builds, KESTREL_PROGRAM);
    return runViewer<typename Family::World, Family::settings>(argc, argv,
                                                              Family::worldArgument(build));
}
