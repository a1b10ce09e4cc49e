#pragma once
// Single-precision acos, cos and sin, each the float nearest the exact value
// (correctly rounded), so that the collision gives the same bits with every
// C library and on every architecture. Built from + - * / and sqrt alone, in
// double, rounded once to float; the few inputs where that one rounding is
// wrong are listed in RoundedTrig.cpp. bench/TrigRoundingCheck.cpp proves
// them against GNU MPFR over the whole domain.

// acos on [-1, 1]; NaN outside it, as the C library gives.
float roundedAcos(float x);

// cos and sin of an angle as roundedAcos returns it, in [0, roundedAcos(-1)]
// (radians); correctly rounded there and, by symmetry, for its negatives.
float roundedCos(float angle);
float roundedSin(float angle);
