#pragma once
// Build parameters of the rain on the water. The builds share all code and
// differ only in the fields of RainBuild; the rest is common.

// Water area, scene units.
inline constexpr int gridXMin = -50;
inline constexpr int gridXMax = 50;
inline constexpr int gridYMin = -50;
inline constexpr int gridYMax = 50;

// Drops start at whole-number heights in dropZMin..dropZMax, scene units.
inline constexpr int dropZMin = 2;
inline constexpr int dropZMax = 8;
// Radius of a drop's sphere, and the depth under the surface at which it
// re-spawns, scene units.
inline constexpr float dropRadius = 0.5f;
inline constexpr float dropMass = 2.0f;

// Drops spawn 5 units inside the water's edge.
inline constexpr int spawnXMin = gridXMin + 5;
inline constexpr int spawnXMax = gridXMax - 5;
inline constexpr int spawnYMin = gridYMin + 5;
inline constexpr int spawnYMax = gridYMax - 5;

// One row a program; each program picks its row by name at compile time.
// CMake builds one program for each row (cmake/BuildTables.cmake), so a new
// build is a new row. The grid's cells follow from the bounds above and
// the spacing (HeightField counts them).
struct RainBuild {
    const char *program;  // executable name
    const char *summary;  // what the build differs in, for people
    char letter;          // the build's letter, as its program's name ends: 'A', 'B', ...
    // Side of one water cell, scene units. The wave step (20 units/s, steps
    // of 0.02 s) is stable only down to 20 x 0.02 x sqrt 2 = 0.57.
    float gridSpacing;
    int dropCount;        // drops falling at any one time
    // Factor on every new height, dimensionless; 1 for none, which changes
    // no bit of the step.
    float heightDamping;
};

inline constexpr RainBuild kRainBuilds[] = {
    {.program = "kestrel_waves_a", .summary = "spacing 2.0, 50 drops, height damping 0.8",
     .letter = 'A', .gridSpacing = 2.0f, .dropCount = 50, .heightDamping = 0.8f},
    {.program = "kestrel_waves_b", .summary = "spacing 1.0, 10 drops, height damping 0.6",
     .letter = 'B', .gridSpacing = 1.0f, .dropCount = 10, .heightDamping = 0.6f},
    {.program = "kestrel_waves_c", .summary = "spacing 2.0, 10 drops, no height damping",
     .letter = 'C', .gridSpacing = 2.0f, .dropCount = 10, .heightDamping = 1.0f},
    {.program = "kestrel_waves_d", .summary = "spacing 1.0, 10 drops, no height damping",
     .letter = 'D', .gridSpacing = 1.0f, .dropCount = 10, .heightDamping = 1.0f},
};
