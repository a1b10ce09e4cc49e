#include "particles/PairSum.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

// All bits set where r > 0, none elsewhere, for every float r (zeros,
// negatives and NaNs of either sign fall outside 1..0x7f800000). An integer
// test, which the compiler vectorises; a float comparison in a select keeps
// the loop scalar, as the comparison may raise a floating-point flag.
std::uint32_t positiveMask(float r) {
    return std::bit_cast<std::uint32_t>(r) - 1u < 0x7f800000u ? ~0u : 0u;
}

float masked(float term, std::uint32_t mask) {
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(term) & mask);
}

}  // namespace

void PairSum::add(Block &block, int count) {
    if (count <= 0)
        return;
    const float px = at[0], py = at[1], pz = at[2];
    // The unused entries stand at the particle itself; their terms are taken
    // but not added.
    for (int k = count; k < kBlock; ++k)
        block.set(k, at);
    float tx[kBlock], ty[kBlock], tz[kBlock];
    // Each lane rounds every operation as the scalar formula does: d = p - q,
    // r = |d| with the squares summed x, y, z; r^2 = r x r, r^4 = r^2 x r^2;
    // (1/r^4 - 1/r^2) / r. This file is built without errno from the square
    // root, which lets the root be taken four at a time.
    for (int k = 0; k < kBlock; ++k) {
        const float dx = px - block.x[k];
        const float dy = py - block.y[k];
        const float dz = pz - block.z[k];
        const float r = std::sqrt(dx * dx + dy * dy + dz * dz);
        const float r2 = r * r;
        const float r4 = r2 * r2;
        const float a = 1.0f / r4;
        const float c = a - 1.0f / r2;
        const float f = c / r;
        // Coincident (or NaN): no direction to push along, and no term. The
        // +0 left in its place adds nothing: a sum that starts at +0 is never
        // -0, so s + 0 is s to the bit.
        const std::uint32_t counted = positiveMask(r);
        tx[k] = masked(dx * f, counted);
        ty[k] = masked(dy * f, counted);
        tz[k] = masked(dz * f, counted);
    }
    float sx = sum[0], sy = sum[1], sz = sum[2];
    for (int k = 0; k < count; ++k) {
        sx = sx + tx[k];
        sy = sy + ty[k];
        sz = sz + tz[k];
    }
    sum[0] = sx;
    sum[1] = sy;
    sum[2] = sz;
}
