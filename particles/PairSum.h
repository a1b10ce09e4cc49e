#pragma once
// The pair force on one particle from a list of others, a block of entries
// at a time: the block's positions are gathered, its terms computed side by
// side in plain loops that the compiler vectorises, and the terms then added
// to the sum one by one in the order the entries came, so that every partial
// sum is rounded exactly as in a loop that takes one entry at a time.

#include <Inventor/SbVec3f.h>

class PairSum {
public:
    static constexpr int kBlock = 16;  // entries gathered before their terms are taken

    // The positions of up to kBlock entries, in list order. The caller
    // gathers them and keeps the count, which stays in a register that way.
    struct Block {
        void set(int k, const SbVec3f &q) {
            x[k] = q[0];
            y[k] = q[1];
            z[k] = q[2];
        }
        float x[kBlock], y[kBlock], z[kBlock];  // scene units
    };

    explicit PairSum(const SbVec3f &at) : at(at) {}

    // Adds the terms of the block's first `count` positions, in order; the
    // entries past them are overwritten. A position at `at` has no term.
    void add(Block &block, int count);
    SbVec3f total() const { return SbVec3f(sum[0], sum[1], sum[2]); }

private:
    SbVec3f at;  // the particle's position, scene units
    float sum[3] = {0.0f, 0.0f, 0.0f};
};
