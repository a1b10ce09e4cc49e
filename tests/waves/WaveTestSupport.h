#pragma once
// Helpers shared by the wave tests.

#include <Inventor/SbVec3f.h>
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>

inline void PrintTo(const SbVec3f &v, std::ostream *os) {
    *os << "(" << v[0] << ", " << v[1] << ", " << v[2] << ")";
}

// Float comparison to the last bit, with both values in hex when they differ:
// in decimal two neighbouring floats usually print alike.
inline ::testing::AssertionResult sameBits(float actual, float expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    std::ostringstream text;
    text << std::hexfloat << actual << " where " << expected << " was expected";
    return ::testing::AssertionFailure() << text.str();
}
