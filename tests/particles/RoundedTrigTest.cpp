#include "particles/RoundedTrig.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "tests/support/FloatBits.h"

// Expected values: GNU MPFR's correctly rounded results at 24 bits, as hex
// literals. bench/TrigRoundingCheck.cpp checks every input of the domain;
// these are a sample of each branch and where the branches meet, and the
// inputs that are hard, by name.

namespace {

TEST(RoundedTrig, AcosGivesTheNearestFloat) {
    struct Case {
        const char *name;
        float x;
        float expected;
    };
    const Case cases[] = {
        {"MinusOne", -1.0f, 0x1.921fb6p+1f},
        {"MinusThreeQuarters", -0.75f, 0x1.359d26p+1f},
        {"MinusHalf", -0.5f, 0x1.0c1524p+1f},
        {"MinusPointThree", -0x1.333334p-2f, 0x1.e0200cp+0f},
        {"MinusZero", -0.0f, 0x1.921fb6p+0f},
        {"Zero", 0.0f, 0x1.921fb6p+0f},
        {"Tiny", 0x1p-100f, 0x1.921fb6p+0f},
        {"Quarter", 0.25f, 0x1.51700ep+0f},
        {"Half", 0.5f, 0x1.0c1524p+0f},
        {"JustAboveHalf", 0x1.000002p-1f, 0x1.0c1522p+0f},
        // Just past -1/2 the polynomial's argument is near its widest, 1/4,
        // where its error is largest: a term fewer shows here first.
        {"PolynomialAtItsWidest", -0x1.01f774p-1f, 0x1.0ca6a8p+1f},
        {"PointNine", 0x1.ccccccp-1f, 0x1.cdd9fcp-2f},
        {"JustBelowOne", 0x1.fffffep-1f, 0x1.6a09e6p-12f},
        {"One", 1.0f, 0.0f},
        // The hard cases: where the double result rounds the wrong way.
        // pi/2 - x in double falls exactly halfway between two floats.
        {"HalfPiLessXOnHalfway", 0x1.110b46p-26f, 0x1.921fb6p+0f},
        // The exact value is nearer halfway than the double result's error.
        {"NearerHalfwayThanADouble", 0x1.04c444p-12f, 0x1.920f6ap+0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameBits(roundedAcos(c.x), c.expected));
    }
}

TEST(RoundedTrig, AcosOutsideMinusOneToOneIsNaN) {
    const float kInf = std::numeric_limits<float>::infinity();
    for (float x : {0x1.000002p+0f, -0x1.000002p+0f, 2.0f, kInf, -kInf,
                    std::numeric_limits<float>::quiet_NaN()})
        EXPECT_TRUE(std::isnan(roundedAcos(x))) << x;
}

TEST(RoundedTrig, CosAndSinGiveTheNearestFloat) {
    struct Case {
        const char *name;
        float angle;
        float cos;
        float sin;
    };
    const Case cases[] = {
        {"SmallestAcosAngle", 0x1.6a09e6p-12f, 0x1.fffffep-1f, 0x1.6a09e6p-12f},
        {"PointThree", 0x1.333334p-2f, 0x1.e921dep-1f, 0x1.2e9cdap-2f},
        {"BelowQuarterPi", 0x1.921fb4p-1f, 0x1.6a09e8p-1f, 0x1.6a09e6p-1f},
        {"AboveQuarterPi", 0x1.921fb6p-1f, 0x1.6a09e6p-1f, 0x1.6a09e6p-1f},
        {"One", 1.0f, 0x1.14a28p-1f, 0x1.aed548p-1f},
        // Near pi/2 and pi the result rests on the distance from them, which
        // the low part of pi carries.
        {"BelowHalfPi", 0x1.921fb4p+0f, 0x1.4442d2p-24f, 1.0f},
        {"AboveHalfPi", 0x1.921fb6p+0f, -0x1.777a5cp-25f, 1.0f},
        {"Two", 2.0f, -0x1.aa2266p-2f, 0x1.d18f6ep-1f},
        {"BelowThreeQuarterPi", 0x1.2d97c6p+1f, -0x1.6a09ep-1f, 0x1.6a09ecp-1f},
        {"AboveThreeQuarterPi", 0x1.2d97c8p+1f, -0x1.6a09e6p-1f, 0x1.6a09e6p-1f},
        {"Three", 3.0f, -0x1.fae04cp-1f, 0x1.210386p-3f},
        {"BelowPi", 0x1.921fb4p+1f, -1.0f, 0x1.4442d2p-23f},
        {"AbovePi", 0x1.921fb6p+1f, -1.0f, -0x1.777a5cp-24f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameBits(roundedCos(c.angle), c.cos));
        EXPECT_TRUE(sameBits(roundedSin(c.angle), c.sin));
        EXPECT_TRUE(sameBits(roundedCos(-c.angle), c.cos));
        EXPECT_TRUE(sameBits(roundedSin(-c.angle), -c.sin));
    }
}

float nextUp(float x) { return std::nextafter(x, std::numeric_limits<float>::infinity()); }

// Across the points where one way of evaluating meets the next, each
// function keeps to its direction on every float of a window.
TEST(RoundedTrig, MonotoneWhereTheBranchesMeet) {
    constexpr int kHalfWindow = 1 << 14;  // floats on each side
    auto from = [](float x) {
        for (int i = 0; i < kHalfWindow; ++i)
            x = std::nextafter(x, -std::numeric_limits<float>::infinity());
        return x;
    };
    for (float meeting : {-0.5f, 0.5f}) {
        SCOPED_TRACE(meeting);
        float x = from(meeting);
        for (int i = 0; i < 2 * kHalfWindow; ++i, x = nextUp(x))
            ASSERT_GE(roundedAcos(x), roundedAcos(nextUp(x))) << std::hexfloat << x;
    }
    // pi/4 (cos falls, sin rises) and 3 pi/4 (both fall).
    for (float meeting : {0x1.921fb6p-1f, 0x1.2d97c8p+1f}) {
        SCOPED_TRACE(meeting);
        float t = from(meeting);
        for (int i = 0; i < 2 * kHalfWindow; ++i, t = nextUp(t)) {
            ASSERT_GE(roundedCos(t), roundedCos(nextUp(t))) << std::hexfloat << t;
            if (meeting < 1.0f)
                ASSERT_LE(roundedSin(t), roundedSin(nextUp(t))) << std::hexfloat << t;
            else
                ASSERT_GE(roundedSin(t), roundedSin(nextUp(t))) << std::hexfloat << t;
        }
    }
}

}  // namespace
