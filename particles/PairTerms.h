#pragma once
// The pair force on one particle from a list of entries, several entries at
// a time: their terms are computed side by side, then added to the sum one
// by one in list order, so that every partial sum is rounded exactly as a loop
// over single entries rounds it. An entry at the particle's own position (the
// particle itself among them) has no term.

#include <cstddef>
#include <vector>

#include <Inventor/SbVec3f.h>

class Particle;

// Entries taken side by side: by default 8 where x86's processor and system
// run AVX, else 4. The sums are the same to the bit either way.
unsigned pairTermLanes();
// Takes the terms 4 or 8 at a time from now on, on any processor (the tests
// take both; 8 is built for AVX where it runs, else for the base instruction
// set); returns whether that width is now in use.
bool usePairTermLanes(unsigned width);

// Sum over entries[0..count) of the pair term on p of each entry.
SbVec3f sumPairTerms(const Particle &p, Particle *const *entries, std::size_t count);

// Removes every entry equal to p from the list, keeping the others in their
// order, and returns the sum of their pair terms on p, in the same pass over
// the list. runLeft tells whether the entries left hold a run of equal
// neighbours.
SbVec3f removeAndSumPairTerms(std::vector<Particle *> &list, const Particle &p, bool &runLeft);
