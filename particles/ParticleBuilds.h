#pragma once
// The three builds of the particle box. They differ in nothing but the number
// of particles; each program picks its row by name at compile time.

struct ParticleBuild {
    const char *program;     // executable name
    unsigned particleCount;  // N
};

inline constexpr ParticleBuild kParticleBuilds[] = {
    {"kestrel_100", 100},
    {"kestrel_200", 200},
    {"kestrel_50", 50},
};
