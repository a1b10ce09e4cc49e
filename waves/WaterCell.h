#pragma once

// One cell of the water grid.
struct WaterCell {
    float height = 0.0f;    // surface height over the rest level (z = 0), scene units
    float velocity = 0.0f;  // vertical velocity of the surface, units per second
};
