#pragma once
// The builds of the particle box, one row a program. They differ in nothing
// but the number of particles; each program picks its row by name at compile
// time. CMake builds one program for each row (cmake/BuildTables.cmake), so
// a new build is a new row.

struct ParticleBuild {
    const char *program;     // executable name
    const char *summary;     // what the build differs in, for people
    unsigned particleCount;  // N
};

inline constexpr ParticleBuild kParticleBuilds[] = {
    {.program = "kestrel_100", .summary = "100 particles", .particleCount = 100},
    {.program = "kestrel_200", .summary = "200 particles", .particleCount = 200},
    {.program = "kestrel_50", .summary = "50 particles", .particleCount = 50},
};
