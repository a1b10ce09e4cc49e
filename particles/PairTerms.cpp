#include "particles/PairTerms.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "particles/Particle.h"

namespace {

// W floats side by side: GCC's vector types (Clang's too), one SSE2 or NEON
// register for 4, one AVX register or two of the others for 8. Each
// operation rounds every lane as the scalar operation does; neither width
// has a fused multiply-add.
template <int W>
struct Wide;
template <>
struct Wide<4> {
    typedef float Lanes __attribute__((vector_size(16)));
    typedef std::int32_t Mask __attribute__((vector_size(16)));  // all bits or none
};
template <>
struct Wide<8> {
    typedef float Lanes __attribute__((vector_size(32)));
    typedef std::int32_t Mask __attribute__((vector_size(32)));
};

// One particle's mass, x, y, z, and the running sum (x, y, z, and a fourth
// lane that is never read).
typedef Wide<4>::Lanes Row;

static_assert(offsetof(Particle, mass) == 0 && offsetof(Particle, position) == sizeof(float),
              "one 16-byte load takes a particle's mass and position");

[[gnu::always_inline]] inline Row massAndPosition(const Particle *q) {
    Row row;
    std::memcpy(&row, q, sizeof row);
    return row;
}

// Eight lanes are two halves of four, and every shuffle is written once, for
// four lanes: pick<i0, i1, i2, i3>(a, b) takes a's lane i (i < 4) or b's lane
// i - 4 into each lane of the result, in each half alike.
template <class L>
constexpr int kLanes = sizeof(L) / sizeof(float);

template <int I, int Half>
constexpr int kInHalf = I < 4 ? 4 * Half + I : 8 + 4 * Half + I - 4;

template <int I0, int I1, int I2, int I3, class L>
[[gnu::always_inline]] inline L pick(L a, L b) {
    if constexpr (kLanes<L> == 4)
        return __builtin_shufflevector(a, b, I0, I1, I2, I3);
    else
        return __builtin_shufflevector(a, b, kInHalf<I0, 0>, kInHalf<I1, 0>, kInHalf<I2, 0>,
                                       kInHalf<I3, 0>, kInHalf<I0, 1>, kInHalf<I1, 1>,
                                       kInHalf<I2, 1>, kInHalf<I3, 1>);
}

// Half H of v: its lanes 4H to 4H + 3.
template <int H, class L>
[[gnu::always_inline]] inline Row half(L v) {
    if constexpr (kLanes<L> == 4)
        return v;
    else
        return __builtin_shufflevector(v, v, 4 * H, 4 * H + 1, 4 * H + 2, 4 * H + 3);
}

// The rows of q[k] and, in eight lanes, of q[k + 4] above it.
template <int W>
[[gnu::always_inline]] inline typename Wide<W>::Lanes rows(const Particle *const *q, int k) {
    if constexpr (W == 4)
        return massAndPosition(q[k]);
    else
        return __builtin_shufflevector(massAndPosition(q[k]), massAndPosition(q[k + 4]), 0, 1, 2, 3,
                                       4, 5, 6, 7);
}

// This file is built without errno from the square root, so the compiler
// takes all the roots in one instruction.
template <int W>
[[gnu::always_inline]] inline typename Wide<W>::Lanes squareRoots(typename Wide<W>::Lanes s) {
    typename Wide<W>::Lanes r;
    for (int lane = 0; lane < W; ++lane)
        r[lane] = std::sqrt(s[lane]);
    return r;
}

// A term is taken in four stages (three in 4 lanes: see Pipeline), one
// group of W entries at a time, and each stage of a group comes one group
// after the stage before it, so that the long waits of one group (its
// square roots, then its divisions, then the additions to the sum, which
// must come one after another) overlap the other groups' work. Stage by
// stage the scalar formula, lane by lane:
// d = p - q and r = |d|, the squares added x, y, z; r^2 = r x r,
// r^4 = r^2 x r^2, m = 1/r^4 - 1/r^2; f = m / r and the terms d x f; the
// terms added to the sum.
template <int W>
struct Distances {
    typename Wide<W>::Lanes dx, dy, dz, r;
};

template <int W>
struct Quotients {
    typename Wide<W>::Lanes dx, dy, dz, r, m;
};

template <int W>
struct Magnitudes {
    typename Wide<W>::Lanes dx, dy, dz, f;
    typename Wide<W>::Mask counted;
};

// Rows to columns: x, y, z of the group's entries, lane k for q[k].
template <int W>
struct Columns {
    typename Wide<W>::Lanes x, y, z;
};

template <int W>
[[gnu::always_inline]] inline Columns<W> columns(const Particle *const *q) {
    typedef typename Wide<W>::Lanes L;
    const L a = rows<W>(q, 0), b = rows<W>(q, 1), c = rows<W>(q, 2), d = rows<W>(q, 3);
    const L abLow = pick<0, 4, 1, 5>(a, b);   // mass, mass, x, x
    const L abHigh = pick<2, 6, 3, 7>(a, b);  // y, y, z, z
    const L cdLow = pick<0, 4, 1, 5>(c, d);
    const L cdHigh = pick<2, 6, 3, 7>(c, d);
    return Columns<W>{pick<2, 3, 6, 7>(abLow, cdLow), pick<0, 1, 4, 5>(abHigh, cdHigh),
                      pick<2, 3, 6, 7>(abHigh, cdHigh)};
}

template <int W>
[[gnu::always_inline]] inline Distances<W> distances(const SbVec3f &at, const Particle *const *q) {
    const Columns<W> c = columns<W>(q);
    Distances<W> out;
    out.dx = at[0] - c.x;
    out.dy = at[1] - c.y;
    out.dz = at[2] - c.z;
    out.r = squareRoots<W>(out.dx * out.dx + out.dy * out.dy + out.dz * out.dz);
    return out;
}

template <int W>
[[gnu::always_inline]] inline Quotients<W> quotients(const Distances<W> &in) {
    const typename Wide<W>::Lanes r2 = in.r * in.r;
    const typename Wide<W>::Lanes r4 = r2 * r2;
    const typename Wide<W>::Lanes inverseR4 = 1.0f / r4;
    return Quotients<W>{in.dx, in.dy, in.dz, in.r, inverseR4 - 1.0f / r2};
}

template <int W>
[[gnu::always_inline]] inline Magnitudes<W> magnitudes(const Quotients<W> &in) {
    // Coincident (or NaN): no direction to push along, and no term.
    return Magnitudes<W>{in.dx, in.dy, in.dz, in.m / in.r, in.r > 0.0f};
}

template <int W>
[[gnu::always_inline]] inline typename Wide<W>::Lanes masked(typename Wide<W>::Lanes v,
                                                             typename Wide<W>::Mask keep) {
    typedef typename Wide<W>::Lanes L;
    typedef typename Wide<W>::Mask M;
    return reinterpret_cast<L>(reinterpret_cast<M>(v) & keep);
}

// The group's terms added to sum in list order. A term not counted is +0,
// which adds nothing: a sum that starts at +0 is never -0, so s + 0 is s to
// the bit.
template <int H, class L>
[[gnu::always_inline]] inline Row addHalves(Row sum, L t0, L t1, L t2, L t3) {
    sum = sum + half<H>(t0);
    sum = sum + half<H>(t1);
    sum = sum + half<H>(t2);
    return sum + half<H>(t3);
}

template <int W>
[[gnu::always_inline]] inline Row addTerms(Row sum, const Magnitudes<W> &in) {
    typedef typename Wide<W>::Lanes L;
    const L tx = masked<W>(in.dx * in.f, in.counted);
    const L ty = masked<W>(in.dy * in.f, in.counted);
    const L tz = masked<W>(in.dz * in.f, in.counted);
    // Columns back to one vector a term: in each half the terms of its four
    // entries, the lower half's first.
    const L xyLow = pick<0, 4, 1, 5>(tx, ty);   // x0, y0, x1, y1
    const L xyHigh = pick<2, 6, 3, 7>(tx, ty);  // x2, y2, x3, y3
    const L t0 = pick<0, 1, 4, 4>(xyLow, tz), t1 = pick<2, 3, 5, 5>(xyLow, tz);
    const L t2 = pick<0, 1, 6, 6>(xyHigh, tz), t3 = pick<2, 3, 7, 7>(xyHigh, tz);
    sum = addHalves<0>(sum, t0, t1, t2, t3);
    if constexpr (W == 8)
        sum = addHalves<1>(sum, t0, t1, t2, t3);
    return sum;
}

// The group of W entries from k on, visited together; lanes past the end
// of the list stand at p itself, which has no term.
template <int W, class Visit>
[[gnu::always_inline]] inline Distances<W> group(const Particle &p, Particle *const *entries,
                                                 std::size_t count, std::size_t k, Visit &visit) {
    if (k + W <= count) {
        visit(entries + k, k, W);
        return distances<W>(p.position, entries + k);
    }
    const std::size_t n = count - k;
    visit(entries + k, k, n);
    const Particle *q[W];
    for (std::size_t j = 0; j < W; ++j)
        q[j] = j < n ? entries[k + j] : &p;
    return distances<W>(p.position, q);
}

// The stages in flight over one list. Behind the group being measured:
// in 8 lanes three groups, the divisions split in two stages; in 4 lanes
// two, since a fourth stage would no longer fit the 16 registers of SSE2.
template <int W, class Visit>
struct Pipeline {
    static constexpr std::size_t kBehind = W == 8 ? 3 : 2;

    // Every stage that has a group at step g: those of the first and last
    // steps have none for some stages. Steady: every stage has one, and the
    // group measured is a whole one.
    template <bool Steady>
    [[gnu::always_inline]] inline void advance(std::size_t g) {
        if (Steady || g >= kBehind)
            sum = addTerms<W>(sum, scaled);
        if (kBehind == 3) {
            if (Steady || (g >= 2 && g < groups + 2))
                scaled = magnitudes<W>(divided);
            if (Steady || (g >= 1 && g < groups + 1))
                divided = quotients<W>(measured);
        } else if (Steady || (g >= 1 && g < groups + 1)) {
            scaled = magnitudes<W>(quotients<W>(measured));
        }
        if (Steady || g < groups)
            measured = group<W>(p, entries, count, g * W, visit);
    }

    const Particle &p;
    Particle *const *entries;
    std::size_t count;
    std::size_t groups;
    Visit &visit;
    Row sum;
    Distances<W> measured;
    Quotients<W> divided;
    Magnitudes<W> scaled;
};

// The sum of the terms on p of entries[0..count), added in list order;
// visit(group, first, n) is called for entries[first..first + n), group by
// group in order.
template <int W, class Visit>
[[gnu::always_inline]] inline Row sumTerms(const Particle &p, Particle *const *entries,
                                           std::size_t count, Visit &visit) {
    typedef Pipeline<W, Visit> Stages;
    Stages stages{p, entries, count, (count + W - 1) / W, visit,
                  {0.0f, 0.0f, 0.0f, 0.0f}, {}, {}, {}};
    const std::size_t whole = count / W;
    std::size_t g = 0;
    for (; g < Stages::kBehind; ++g)
        stages.template advance<false>(g);
    for (; g < whole; ++g)
        stages.template advance<true>(g);
    for (; g < stages.groups + Stages::kBehind; ++g)
        stages.template advance<false>(g);
    return stages.sum;
}

template <class Visit>
[[gnu::noinline]] Row sumFour(const Particle &p, Particle *const *entries, std::size_t count,
                              Visit &visit) {
    return sumTerms<4>(p, entries, count, visit);
}

// Eight lanes for the base instruction set: two registers a vector where
// they hold four floats. Every processor runs it, so both widths are tested
// everywhere; where x86 runs AVX, the same source built for it is taken.
template <class Visit>
[[gnu::noinline]] Row sumEightBase(const Particle &p, Particle *const *entries, std::size_t count,
                                   Visit &visit) {
    return sumTerms<8>(p, entries, count, visit);
}

#if defined(__x86_64__) || defined(__i386__)
constexpr bool kX86 = true;

template <class Visit>
[[gnu::noinline, gnu::target("avx")]] Row sumEightAvx(const Particle &p, Particle *const *entries,
                                                      std::size_t count, Visit &visit) {
    return sumTerms<8>(p, entries, count, visit);
}

bool avxRuns() {
    __builtin_cpu_init();
    // Tells of the processor and of a system that keeps the AVX registers.
    return __builtin_cpu_supports("avx");
}
#else
constexpr bool kX86 = false;

template <class Visit>
Row sumEightAvx(const Particle &p, Particle *const *entries, std::size_t count, Visit &visit) {
    return sumEightBase(p, entries, count, visit);
}

bool avxRuns() { return false; }
#endif

const bool kAvx = avxRuns();

// Eight lanes by default only where AVX holds them in one register; the
// base instruction sets (SSE2, NEON) take four, as wide as their registers.
unsigned chosenLanes = kAvx ? 8 : 4;

template <class Visit>
SbVec3f sumPicked(const Particle &p, Particle *const *entries, std::size_t count, Visit &visit) {
    Row sum;
    if (chosenLanes == 4)
        sum = sumFour(p, entries, count, visit);
    else if (kX86 && kAvx)
        sum = sumEightAvx(p, entries, count, visit);
    else
        sum = sumEightBase(p, entries, count, visit);
    return SbVec3f(sum[0], sum[1], sum[2]);
}

}  // namespace

unsigned pairTermLanes() { return chosenLanes; }

bool usePairTermLanes(unsigned width) {
    if (width == 4 || width == 8)
        chosenLanes = width;
    return chosenLanes == width;
}

SbVec3f sumPairTerms(const Particle &p, Particle *const *entries, std::size_t count) {
    const auto none = [](Particle *const *, std::size_t, std::size_t) {};
    return sumPicked(p, entries, count, none);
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
    const auto visit = [&](Particle *const *group, std::size_t first, std::size_t n) {
        // Most groups hold neither p nor two equal neighbours: that is told
        // without a branch an entry.
        bool plain = (group[0] != &p) & (group[0] != previous);
        for (std::size_t j = 1; j < n; ++j)
            plain &= (group[j] != &p) & (group[j] != group[j - 1]);
        if (__builtin_expect(plain, 1)) {
            previous = group[n - 1];
            return;
        }
        for (std::size_t j = 0; j < n; ++j) {
            const Particle *q = group[j];
            if (q == &p) {
                if (removed++ == 0)
                    firstRemoved = first + j;
                continue;
            }
            if (q == previous)
                run = true;
            previous = q;
        }
    };
    const SbVec3f sum = sumPicked(p, list.data(), count, visit);
    if (removed == 1)
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(firstRemoved));
    else if (removed > 1)
        list.erase(std::remove(list.begin() + static_cast<std::ptrdiff_t>(firstRemoved),
                               list.end(), &p),
                   list.end());
    runLeft = run;
    return sum;
}
