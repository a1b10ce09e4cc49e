#pragma once
// How the tests show and compare floats. Where the arithmetic fixes a result
// to the bit, it is checked with sameBits against a hex literal worked out
// separately; a failure then prints both values in hex, where two
// neighbouring floats, alike in decimal, differ.

#include <bit>
#include <cstdint>
#include <ios>
#include <ostream>
#include <sstream>

#include <Inventor/SbVec3f.h>
#include <gtest/gtest.h>

// Nine digits tell any two floats apart, so that a failure one ulp off shows
// where.
inline void PrintTo(const SbVec3f &v, std::ostream *os) {
    const std::streamsize precision = os->precision(9);
    *os << "(" << v[0] << ", " << v[1] << ", " << v[2] << ")";
    os->precision(precision);
}

// The same bit pattern: 0 and -0 differ, a NaN matches its own bits.
inline ::testing::AssertionResult sameBits(float actual, float expected) {
    if (std::bit_cast<std::uint32_t>(actual) == std::bit_cast<std::uint32_t>(expected))
        return ::testing::AssertionSuccess();
    std::ostringstream text;
    text << std::hexfloat << actual << " where " << expected << " was expected";
    return ::testing::AssertionFailure() << text.str();
}

inline ::testing::AssertionResult sameBits(const SbVec3f &actual, const SbVec3f &expected) {
    for (int i = 0; i < 3; ++i)
        if (std::bit_cast<std::uint32_t>(actual[i]) != std::bit_cast<std::uint32_t>(expected[i])) {
            std::ostringstream text;
            text << std::hexfloat << "(" << actual[0] << ", " << actual[1] << ", " << actual[2]
                 << ") where (" << expected[0] << ", " << expected[1] << ", " << expected[2]
                 << ") was expected: component " << i << " differs";
            return ::testing::AssertionFailure() << text.str();
        }
    return ::testing::AssertionSuccess();
}
