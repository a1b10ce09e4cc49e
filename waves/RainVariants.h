#pragma once
// Build parameters of the rain on the water. The four variants share all code
// and differ only in the fields of RainVariant; the rest is common.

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

struct RainVariant {
    const char *program;  // executable name
    char letter;          // 'A' to 'D'
    float gridSpacing;    // side of one water cell, scene units
    int dropCount;
    bool damped;          // whether the wave step damps the heights
    float heightDamping;  // factor on every new height, when damped
};

inline constexpr RainVariant kRainVariants[] = {
    {"kestrel_waves_a", 'A', 2.0f, 50, true, 0.8f},
    {"kestrel_waves_b", 'B', 1.0f, 10, true, 0.6f},
    {"kestrel_waves_c", 'C', 2.0f, 10, false, 1.0f},
    {"kestrel_waves_d", 'D', 1.0f, 10, false, 1.0f},
};
