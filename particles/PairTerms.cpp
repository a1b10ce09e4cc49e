#include "particles/PairTerms.h"

#include <algorithm>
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

Lanes masked(Lanes v, LaneMask keep) {
    return reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(v) & keep);
}

// A term is taken in three stages, one group of four entries at a time, and
// each stage of a group comes one group after the stage before it: while
// the sum waits for one group's terms, the next group's divisions and the
// group after's square roots are already under way. Stage by stage the
// scalar formula, lane by lane: d = p - q; r = |d| with the squares added x,
// y, z; r^2 = r x r, r^4 = r^2 x r^2; (1/r^4 - 1/r^2) / r.
struct Distances {
    Lanes dx, dy, dz, r;
};

struct Magnitudes {
    Lanes dx, dy, dz, f;
    LaneMask counted;
};

// Each stage is inlined where it is called: a call would pass everything
// through memory.
[[gnu::always_inline]] inline Distances distances(const SbVec3f &at, const Particle *const q[4]) {
    const Lanes a = massAndPosition(q[0]), b = massAndPosition(q[1]);
    const Lanes c = massAndPosition(q[2]), d = massAndPosition(q[3]);
    // Rows to columns: x, y, z of the four entries.
    const Lanes abLow = __builtin_shufflevector(a, b, 0, 4, 1, 5);   // mass, mass, x, x
    const Lanes abHigh = __builtin_shufflevector(a, b, 2, 6, 3, 7);  // y, y, z, z
    const Lanes cdLow = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const Lanes cdHigh = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    Distances out;
    out.dx = at[0] - __builtin_shufflevector(abLow, cdLow, 2, 3, 6, 7);
    out.dy = at[1] - __builtin_shufflevector(abHigh, cdHigh, 0, 1, 4, 5);
    out.dz = at[2] - __builtin_shufflevector(abHigh, cdHigh, 2, 3, 6, 7);
    out.r = squareRoots(out.dx * out.dx + out.dy * out.dy + out.dz * out.dz);
    return out;
}

[[gnu::always_inline]] inline Magnitudes magnitudes(const Distances &in) {
    const Lanes r2 = in.r * in.r;
    const Lanes r4 = r2 * r2;
    const Lanes inverseR4 = 1.0f / r4;
    const Lanes magnitude = inverseR4 - 1.0f / r2;
    // Coincident (or NaN): no direction to push along, and no term.
    return Magnitudes{in.dx, in.dy, in.dz, magnitude / in.r, in.r > 0.0f};
}

// The group's four terms added to sum (x, y, z, and a fourth lane that is
// never read) in list order. A term not counted is +0, which adds nothing:
// a sum that starts at +0 is never -0, so s + 0 is s to the bit.
[[gnu::always_inline]] inline Lanes addTerms(Lanes sum, const Magnitudes &in) {
    const Lanes tx = masked(in.dx * in.f, in.counted);
    const Lanes ty = masked(in.dy * in.f, in.counted);
    const Lanes tz = masked(in.dz * in.f, in.counted);
    // Columns back to one vector a term.
    const Lanes xyLow = __builtin_shufflevector(tx, ty, 0, 4, 1, 5);   // x0, y0, x1, y1
    const Lanes xyHigh = __builtin_shufflevector(tx, ty, 2, 6, 3, 7);  // x2, y2, x3, y3
    sum = sum + __builtin_shufflevector(xyLow, tz, 0, 1, 4, 4);
    sum = sum + __builtin_shufflevector(xyLow, tz, 2, 3, 5, 5);
    sum = sum + __builtin_shufflevector(xyHigh, tz, 0, 1, 6, 6);
    sum = sum + __builtin_shufflevector(xyHigh, tz, 2, 3, 7, 7);
    return sum;
}

// The sum of the terms on p of entries[0..count), added in list order;
// visit(q, i) is called for every entry q = entries[i], in order.
template <class Visit>
SbVec3f sumTerms(const Particle &p, Particle *const *entries, std::size_t count, Visit &&visit) {
    const SbVec3f &at = p.position;
    const auto four = [&](std::size_t k) {
        Particle *const a = entries[k], *const b = entries[k + 1];
        Particle *const c = entries[k + 2], *const d = entries[k + 3];
        visit(a, k);
        visit(b, k + 1);
        visit(c, k + 2);
        visit(d, k + 3);
        const Particle *const group[4] = {a, b, c, d};
        return distances(at, group);
    };
    const auto lastFew = [&](std::size_t k) {
        // The lanes past the end stand at p itself: no term.
        const Particle *group[4] = {&p, &p, &p, &p};
        for (std::size_t j = 0; k + j < count; ++j) {
            Particle *const q = entries[k + j];
            visit(q, k + j);
            group[j] = q;
        }
        return distances(at, group);
    };
    const auto group = [&](std::size_t k) { return k + 4 <= count ? four(k) : lastFew(k); };

    Lanes sum = {0.0f, 0.0f, 0.0f, 0.0f};
    if (count == 0)
        return SbVec3f(0.0f, 0.0f, 0.0f);
    Distances taken = group(0);
    if (count > 4) {
        Magnitudes divided = magnitudes(taken);
        taken = group(4);
        std::size_t k = 8;
        for (; k + 4 <= count; k += 4) {
            sum = addTerms(sum, divided);
            divided = magnitudes(taken);
            taken = four(k);
        }
        if (k < count) {
            sum = addTerms(sum, divided);
            divided = magnitudes(taken);
            taken = lastFew(k);
        }
        sum = addTerms(sum, divided);
    }
    sum = addTerms(sum, magnitudes(taken));
    return SbVec3f(sum[0], sum[1], sum[2]);
}

}  // namespace

SbVec3f sumPairTerms(const Particle &p, Particle *const *entries, std::size_t count) {
    return sumTerms(p, entries, count, [](const Particle *, std::size_t) {});
}

SbVec3f removeAndSumPairTerms(std::vector<Particle *> &list, const Particle &p, bool &runLeft) {
    // The terms are taken over the list as it is: an entry equal to p has
    // none. Entries equal to p are only counted on the way, and the runs
    // looked for among the others; the list is closed up afterwards, most
    // often over a single entry.
    const std::size_t count = list.size();
    std::size_t removed = 0;
    std::size_t firstRemoved = count;
    bool run = false;
    const Particle *previous = nullptr;
    const SbVec3f sum = sumTerms(p, list.data(), count, [&](const Particle *q, std::size_t i) {
        if (__builtin_expect(q == &p, 0)) {
            if (removed++ == 0)
                firstRemoved = i;
            return;
        }
        if (__builtin_expect(q == previous, 0))
            run = true;
        previous = q;
    });
    if (removed == 1)
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(firstRemoved));
    else if (removed > 1)
        list.erase(std::remove(list.begin() + static_cast<std::ptrdiff_t>(firstRemoved),
                               list.end(), &p),
                   list.end());
    runLeft = run;
    return sum;
}
