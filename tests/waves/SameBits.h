#pragma once
// Float comparison to the last bit, with both values in hex when they differ:
// in decimal two neighbouring floats usually print alike.

#include <gtest/gtest.h>

#include <sstream>

inline ::testing::AssertionResult sameBits(float actual, float expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    std::ostringstream text;
    text << std::hexfloat << actual << " where " << expected << " was expected";
    return ::testing::AssertionFailure() << text.str();
}
