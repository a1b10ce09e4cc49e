#include "particles/RoundedTrig.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

// pi / 2 and pi as the sum of two doubles: the high parts as the nearest
// doubles, the low parts the rest, so that an angle near either keeps its
// distance from it to full precision.
constexpr double kHalfPiHigh = 0x1.921fb54442d18p+0;
constexpr double kHalfPiLow = 0x1.1a62633145c07p-54;
constexpr double kPiHigh = 0x1.921fb54442d18p+1;
constexpr double kPiLow = 0x1.1a62633145c07p-53;
constexpr double kQuarterPi = 0x1.921fb54442d18p-1;  // where the reductions meet

// The polynomials: near-minimax fits (Chebyshev, in 200-bit arithmetic),
// each coefficient the nearest double, lowest degree first; each leaves less
// than 2^-57 of relative error in its function. They are evaluated by
// Estrin's scheme (pairs, then pairs of pairs, with z, z^2, z^4, z^8), whose
// terms at one level do not wait for each other.

// (asin(s) - s) / s^3 as a polynomial in z = s^2, z in [0, 1/4].
constexpr double kAsin[] = {
    0x1.5555555555556p-3, 0x1.3333333332ecap-4, 0x1.6db6db6e31f13p-5, 0x1.f1c71c1db0623p-6,
    0x1.6e8bb1c8209a2p-6, 0x1.1c4d35cf95421p-6, 0x1.c9cf07674736ap-7, 0x1.782651caa6547p-7,
    0x1.52420b04b37bep-7, 0x1.65a9c4dfcf8b2p-8, 0x1.1d189408314eep-6, -0x1.e6aaa8a0a04ccp-7,
    0x1.d72b2bc8155f8p-6,
};
double asinTail(double z) {
    const double *a = kAsin;
    const double z2 = z * z;
    const double z4 = z2 * z2;
    const double z8 = z4 * z4;
    const double q0 = (a[0] + a[1] * z) + (a[2] + a[3] * z) * z2;
    const double q1 = (a[4] + a[5] * z) + (a[6] + a[7] * z) * z2;
    const double q2 = (a[8] + a[9] * z) + (a[10] + a[11] * z) * z2;
    return (q0 + q1 * z4) + (q2 + a[12] * z4) * z8;
}

// (sin(y) - y) / y^3 as a polynomial in z = y^2, |y| <= pi / 4.
constexpr double kSin[] = {
    -0x1.5555555555555p-3, 0x1.1111111111110p-7, -0x1.a01a01a019938p-13, 0x1.71de3a546095bp-19,
    -0x1.ae645412c560cp-26, 0x1.61217f0b800d5p-33, -0x1.ab17d404de5b3p-41,
};
double sinTail(double z) {
    const double *a = kSin;
    const double z2 = z * z;
    const double z4 = z2 * z2;
    return ((a[0] + a[1] * z) + (a[2] + a[3] * z) * z2) + ((a[4] + a[5] * z) + a[6] * z2) * z4;
}

// (cos(y) - 1 + y^2 / 2) / y^4 as a polynomial in z = y^2, |y| <= pi / 4.
constexpr double kCos[] = {
    0x1.5555555555555p-5, -0x1.6c16c16c16967p-10, 0x1.a01a019f4eb01p-16, -0x1.27e4fa17da09ep-22,
    0x1.1eeb68e93b64cp-29, -0x1.907da367a37cbp-37,
};
double cosTail(double z) {
    const double *a = kCos;
    const double z2 = z * z;
    const double z4 = z2 * z2;
    return ((a[0] + a[1] * z) + (a[2] + a[3] * z) * z2) + (a[4] + a[5] * z) * z4;
}

double asinSmall(double s, double z) { return s + s * (z * asinTail(z)); }
double sinSmall(double y) {
    const double z = y * y;
    return y + y * (z * sinTail(z));
}
double cosSmall(double y) {
    const double z = y * y;
    return (1.0 - 0.5 * z) + (z * z) * cosTail(z);
}

// The inputs of acos whose double result, rounded to float, is not the float
// nearest the exact value: the exact value lies closer to halfway between two
// floats than a double can resolve (its rounding error is some 2^-29 of a
// float spacing). Found by bench/TrigRoundingCheck.cpp, which finds none for
// cos and sin on the angles acos returns.
struct HardCase {
    std::uint32_t input;   // bits of the float argument
    std::uint32_t output;  // bits of the correctly rounded result
};
constexpr HardCase kAcosHard[] = {
    // x = 0x1.110b46p-26: pi/2 - x lies 5e-10 of a spacing above halfway;
    // the double difference falls on halfway itself and rounds to even,
    // down.
    {0x328885a3u, 0x3fc90fdbu},
    // x = 0x1.04c444p-12: acos x lies 8e-11 of a spacing above halfway,
    // nearer than the double result's own error.
    {0x39826222u, 0x3fc907b5u},
};

float acosChecked(float x, double r) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    for (const HardCase &c : kAcosHard)
        if (c.input == bits)
            return std::bit_cast<float>(c.output);
    return static_cast<float>(r);
}

}  // namespace

float roundedAcos(float x) {
    const double d = x;
    double r;
    if (d >= -0.5 && d <= 0.5) {
        // pi/2 - asin(x), the low part of pi/2 taken in first.
        const double z = d * d;
        r = kHalfPiHigh - (d - (kHalfPiLow - d * (z * asinTail(z))));
    } else if (d > 0.5 && d <= 1.0) {
        // 2 asin(sqrt((1 - x) / 2)); 1 - x is exact here.
        const double z = (1.0 - d) * 0.5;
        r = 2.0 * asinSmall(std::sqrt(z), z);
    } else if (d < -0.5 && d >= -1.0) {
        // pi - 2 asin(sqrt((1 + x) / 2)).
        const double z = (1.0 + d) * 0.5;
        r = kPiHigh - (2.0 * asinSmall(std::sqrt(z), z) - kPiLow);
    } else {
        return (x - x) / (x - x);  // NaN, also for a NaN x
    }
    return acosChecked(x, r);
}

// t = |angle| in [0, pi]: within pi/4 of 0, of pi/2 or of pi, the distance
// y from that point (exact in its high part) and the small polynomials.
float roundedCos(float angle) {
    const double t = angle < 0.0f ? -static_cast<double>(angle) : static_cast<double>(angle);
    double r;
    if (t <= kQuarterPi) {
        r = cosSmall(t);
    } else if (t <= 3.0 * kQuarterPi) {
        r = -sinSmall((t - kHalfPiHigh) - kHalfPiLow);
    } else {
        r = -cosSmall((t - kPiHigh) - kPiLow);
    }
    return static_cast<float>(r);
}

float roundedSin(float angle) {
    const bool negative = angle < 0.0f;
    const double t = negative ? -static_cast<double>(angle) : static_cast<double>(angle);
    double r;
    if (t <= kQuarterPi) {
        r = sinSmall(t);
    } else if (t <= 3.0 * kQuarterPi) {
        r = cosSmall((t - kHalfPiHigh) - kHalfPiLow);
    } else {
        r = -sinSmall((t - kPiHigh) - kPiLow);
    }
    const float s = static_cast<float>(r);
    return negative ? -s : s;
}
