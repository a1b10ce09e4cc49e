#pragma once
// SbVec3f::length inline, for the step's hot paths: Coin takes the root of
// the same single-precision sum of squares in double and rounds it back,
// which gives the correctly rounded single-precision root, as std::sqrt
// does.

#include <cmath>

#include <Inventor/SbVec3f.h>

inline float lengthOf(const SbVec3f &v) { return std::sqrt(v.sqrLength()); }
