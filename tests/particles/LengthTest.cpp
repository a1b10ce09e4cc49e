#include "particles/Length.h"

#include <limits>

#include <Inventor/SbVec3f.h>
#include <gtest/gtest.h>

#include "tests/support/FloatBits.h"

namespace {

// The root of x^2 + y^2 + z^2, summed in that order in single precision,
// then rounded once. Each vector below tells that sum apart from a plausible
// other one (z first, y^2 + z^2 first, a fused multiply-add, the squares
// summed in double); the two ends show the single-precision sum's overflow
// and underflow, which the force's fallback relies on.
TEST(Length, IsTheRootOfTheSingleSumInOrder) {
    const float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char *name;
        SbVec3f v;
        float expected;
    };
    const Case cases[] = {
        {"NotZFirstNorFused", SbVec3f(0x1.38917p+2f, 0x1.26483cp+2f, 0x1.4507c4p+0f), 0x1.b4ecd8p+2f},
        {"NotInDouble", SbVec3f(0x1.64546ep+1f, -0x1.7203bap-1f, 0x1.834934p-1f), 0x1.7ca90ap+1f},
        {"SquareOverflows", SbVec3f(0x1p64f, 0, 0), kInf},
        {"SquareUnderflows", SbVec3f(0, -0x1p-76f, 0), 0.0f},
        {"Zero", SbVec3f(0, 0, 0), 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameBits(lengthOf(c.v), c.expected));
    }
}

}  // namespace
