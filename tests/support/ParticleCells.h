#pragma once
// What the particle box's cell lists hold, counted for the tests.

#include <algorithm>
#include <cstddef>

#include "particles/ParticleSystem.h"

// Entries over all cells; a particle left behind or listed twice counts
// every time.
inline std::size_t totalEntries(const ParticleSystem &system) {
    std::size_t total = 0;
    for (const auto &cell : system.cells)
        total += cell.size();
    return total;
}

inline std::size_t longestList(const ParticleSystem &system) {
    std::size_t longest = 0;
    for (const auto &cell : system.cells)
        longest = std::max(longest, cell.size());
    return longest;
}
