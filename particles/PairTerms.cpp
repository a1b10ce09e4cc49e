#include "particles/PairTerms.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "particles/Particle.h"

namespace {

// Four floats side by side: GCC's vector types, one SSE2 register on
// x86-64. Each operation rounds every lane as the scalar operation does.
typedef float Lanes __attribute__((vector_size(16)));
typedef std::int32_t LaneMask __attribute__((vector_size(16)));  // all bits or none

static_assert(offsetof(Particle, mass) == 0 && offsetof(Particle, position) == sizeof(float),
              "one 16-byte load takes a particle's mass and position");

// mass, x, y, z of q.
Lanes massAndPosition(const Particle *q) {
    Lanes row;
    std::memcpy(&row, q, sizeof row);
    return row;
}

// This file is built without errno from the square root, so the compiler
// takes the four roots in one instruction.
Lanes squareRoots(Lanes s) {
    Lanes r;
    for (int lane = 0; lane < 4; ++lane)
        r[lane] = std::sqrt(s[lane]);
    return r;
}

Lanes masked(Lanes v, LaneMask keep) { return reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(v) & keep); }

// Adds the terms of q[0..3], in that order, to sum (x, y, z, and a fourth
// lane that is never read).
// Inlined into each loop that calls it: the call would pass the four
// entries and the sum through memory.
[[gnu::always_inline]] inline Lanes addFourTerms(Lanes sum, const SbVec3f &at, const Particle *const q[4]) {
    const Lanes a = massAndPosition(q[0]), b = massAndPosition(q[1]);
    const Lanes c = massAndPosition(q[2]), d = massAndPosition(q[3]);
    // Rows to columns: x, y, z of the four entries.
    const Lanes abLow = __builtin_shufflevector(a, b, 0, 4, 1, 5);   // mass, mass, x, x
    const Lanes abHigh = __builtin_shufflevector(a, b, 2, 6, 3, 7);  // y, y, z, z
    const Lanes cdLow = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const Lanes cdHigh = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    const Lanes qx = __builtin_shufflevector(abLow, cdLow, 2, 3, 6, 7);
    const Lanes qy = __builtin_shufflevector(abHigh, cdHigh, 0, 1, 4, 5);
    const Lanes qz = __builtin_shufflevector(abHigh, cdHigh, 2, 3, 6, 7);

    // The scalar formula, lane by lane: d = p - q; r = |d| with the squares
    // added x, y, z; r^2 = r x r, r^4 = r^2 x r^2; (1/r^4 - 1/r^2) / r.
    const Lanes dx = at[0] - qx;
    const Lanes dy = at[1] - qy;
    const Lanes dz = at[2] - qz;
    const Lanes r = squareRoots(dx * dx + dy * dy + dz * dz);
    const Lanes r2 = r * r;
    const Lanes r4 = r2 * r2;
    const Lanes inverseR4 = 1.0f / r4;
    const Lanes magnitude = inverseR4 - 1.0f / r2;
    const Lanes f = magnitude / r;
    // Coincident (or NaN): no direction to push along, and no term. The +0
    // left in its place adds nothing: a sum that starts at +0 is never -0,
    // so s + 0 is s to the bit.
    const LaneMask counted = r > 0.0f;
    const Lanes tx = masked(dx * f, counted);
    const Lanes ty = masked(dy * f, counted);
    const Lanes tz = masked(dz * f, counted);

    // Columns back to one term a vector, (x, y, z, z), added in list order.
    const Lanes xyLow = __builtin_shufflevector(tx, ty, 0, 4, 1, 5);   // x0, y0, x1, y1
    const Lanes xyHigh = __builtin_shufflevector(tx, ty, 2, 6, 3, 7);  // x2, y2, x3, y3
    const Lanes zLow = __builtin_shufflevector(tz, tz, 0, 0, 1, 1);
    const Lanes zHigh = __builtin_shufflevector(tz, tz, 2, 2, 3, 3);
    sum = sum + __builtin_shufflevector(xyLow, zLow, 0, 1, 4, 5);
    sum = sum + __builtin_shufflevector(xyLow, zLow, 2, 3, 6, 7);
    sum = sum + __builtin_shufflevector(xyHigh, zHigh, 0, 1, 4, 5);
    sum = sum + __builtin_shufflevector(xyHigh, zHigh, 2, 3, 6, 7);
    return sum;
}

// The terms of entries[0..count) added to sum in list order; visit(q) is
// called for every entry q, in order, before its term is taken.
template <class Visit>
Lanes addTerms(Lanes sum, const Particle &p, Particle *const *entries, std::size_t count,
               Visit &&visit) {
    std::size_t k = 0;
    for (; k + 4 <= count; k += 4) {
        Particle *const a = entries[k], *const b = entries[k + 1];
        Particle *const c = entries[k + 2], *const d = entries[k + 3];
        visit(a);
        visit(b);
        visit(c);
        visit(d);
        const Particle *const four[4] = {a, b, c, d};
        sum = addFourTerms(sum, p.position, four);
    }
    if (k < count) {
        // The lanes past the end stand at p itself: no term.
        const Particle *four[4] = {&p, &p, &p, &p};
        for (std::size_t j = 0; k + j < count; ++j) {
            Particle *const q = entries[k + j];
            visit(q);
            four[j] = q;
        }
        sum = addFourTerms(sum, p.position, four);
    }
    return sum;
}

SbVec3f toVector(Lanes sum) { return SbVec3f(sum[0], sum[1], sum[2]); }

}  // namespace

SbVec3f sumPairTerms(const Particle &p, Particle *const *entries, std::size_t count) {
    return toVector(addTerms(Lanes{}, p, entries, count, [](const Particle *) {}));
}

SbVec3f removeAndSumPairTerms(std::vector<Particle *> &list, const Particle &p, bool &runLeft) {
    // The terms are taken over the list as it was: an entry equal to p has
    // none, and the +0 in its place adds nothing. An entry is moved down only
    // after it has been read; the entry last kept is held in a register
    // rather than read back from the list just written, which would chain
    // every entry to the one before.
    Particle **entries = list.data();
    std::size_t kept = 0;
    bool run = false;
    const Particle *previous = nullptr;
    const Lanes sum = addTerms(Lanes{}, p, entries, list.size(), [&](Particle *q) {
        if (q == &p)
            return;
        run |= q == previous;
        previous = q;
        entries[kept++] = q;
    });
    list.resize(kept);
    runLeft = run;
    return toVector(sum);
}
