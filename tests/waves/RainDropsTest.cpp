/*
 * Checks the falling drops from the single random draw up to the scene. A draw is scaled to a
 * whole number in a range, three scaled draws place a drop, reset places the whole set, and step
 * lets it fall and copies each position into that drop's translation node. Since rand() is shared
 * by the whole process, tests that predict draws seed it themselves or pin the clock that reset
 * seeds from.
 */
#include "waves/RainDrops.h"

#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoComplexity.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSphere.h>
#include <Inventor/nodes/SoTranslation.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "shell/Families.h"
#include "tests/support/FloatBits.h"
#include "tests/support/PinnedClock.h"
#include "waves/RainBuilds.h"

namespace {

constexpr float kDt = RainFamily::settings.timeStep;  // seconds, the programs' step

void resetToSpawnBox(RainDrops &rain) {
    rain.reset(spawnXMin, spawnXMax, spawnYMin, spawnYMax, dropZMin, dropZMax);
}

// A million draws hit each of the 32768 values about 30 times, so both ends turn up in practice,
// and the fixed seed makes the run repeatable.
TEST(RainDropsTest, DrawsCoverExactlyZeroTo32767) {
    std::srand(1);
    // Starting each at the opposite end lets the first draw set both.
    int lowest = RainDrops::kRandomMax, highest = 0;
    for (int n = 0; n < 1000000; ++n) {
        const int r = RainDrops::randomDraw();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, RainDrops::kRandomMax);
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, RainDrops::kRandomMax);
}

struct ScaleCase {
    int r, lo, hi, expected;
};

TEST(RainDropsTest, ScaledDrawTruncatesAndReachesTheTopOnlyAtTheLastDraw) {
    const ScaleCase cases[] = {
        {0, 2, 8, 2},           {32766, 2, 8, 7},     {32767, 2, 8, 8},
        {0, -45, 45, -45},      {32766, -45, 45, 44}, {32767, -45, 45, 45},
        {16383, -45, 45, -1},   {5461, 2, 8, 2},      {5462, 2, 8, 3},
    };
    for (const ScaleCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "r " << c.r << " in " << c.lo << ".." << c.hi);
        EXPECT_EQ(RainDrops::scaleDraw(c.r, c.lo, c.hi), c.expected);
    }
}

TEST(RainDropsTest, RandomDropDrawsZThenYThenX) {
    RainDrops rain(1, dropRadius, dropMass);
    std::srand(42);
    // Declarators are evaluated left to right, so the first draw is the one for z. Seeding again
    // with 42 makes randomDrop take the same three draws, and the different range of each axis
    // shows a swap.
    const int rz = RainDrops::randomDraw(), ry = RainDrops::randomDraw(),
              rx = RainDrops::randomDraw();
    std::srand(42);
    const RainDrop drop = rain.randomDrop(-45, 45, -30, 30, 2, 8);
    EXPECT_EQ(drop.position[2], RainDrops::scaleDraw(rz, 2, 8));
    EXPECT_EQ(drop.position[1], RainDrops::scaleDraw(ry, -30, 30));
    EXPECT_EQ(drop.position[0], RainDrops::scaleDraw(rx, -45, 45));
    EXPECT_EQ(drop.velocity, SbVec3f(0.0f, 0.0f, -20.0f));
    EXPECT_EQ(drop.mass, dropMass);
}

TEST(RainDropsTest, ResetPlacesEveryDropAtWholeNumbersInsideTheBox) {
    // Enough drops that all of the heights 2 to 7 occur whatever the seed: each is expected about
    // 83 times.
    RainDrops rain(500, dropRadius, dropMass);
    resetToSpawnBox(rain);
    std::set<float> heights;
    for (size_t i = 0; i < rain.drops.size(); ++i) {
        const RainDrop &drop = rain.drops[i];
        const float lo[3] = {spawnXMin, spawnYMin, dropZMin};
        const float hi[3] = {spawnXMax, spawnYMax, dropZMax};
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(drop.position[a], std::trunc(drop.position[a]));
            EXPECT_GE(drop.position[a], lo[a]);
            EXPECT_LE(drop.position[a], hi[a]);
        }
        heights.insert(drop.position[2]);
        EXPECT_EQ(drop.velocity, SbVec3f(0.0f, 0.0f, -20.0f));
        EXPECT_EQ(drop.mass, dropMass);
        EXPECT_EQ(rain.spheres[i]->radius.getValue(), dropRadius);
        // The reset must move the nodes along with the drops, or the scene would show the old
        // places until the next step.
        EXPECT_EQ(rain.translations[i]->translation.getValue(), drop.position);
    }
    // 2..7 come up about equally; 8 needs the one top draw.
    for (float z = 2; z <= 7; ++z) EXPECT_EQ(heights.count(z), 1u) << z;
}

TEST(RainDropsTest, ResetsInOneSecondRepeatTheDrops) {
    RainDrops first(20, dropRadius, dropMass), second(20, dropRadius, dropMass);
    // Holds both resets in the same second; with the real clock it could tick between them and
    // give the second another seed.
    const PinnedClock pinned;
    resetToSpawnBox(first);
    std::rand();  // draws between resets do not carry over
    resetToSpawnBox(second);
    for (size_t i = 0; i < first.drops.size(); ++i)
        EXPECT_EQ(first.drops[i].position, second.drops[i].position);
}

// The velocity changes first and the new velocity moves the drop: v = -(20 + 0.1962) = -20.1962,
// then z = 8 - 0.02 x 20.1962 = 7.596076. Nothing acts sideways, so x and y are compared exactly.
TEST(RainDropsTest, OneStepOfFall) {
    RainDrops rain(2, dropRadius, dropMass);
    resetToSpawnBox(rain);
    rain.drops[1].position.setValue(-3.0f, 17.0f, 8.0f);
    rain.step(kDt);
    const RainDrop &drop = rain.drops[1];
    const float fall = 20.0f + 9.81f * kDt;  // units per second
    EXPECT_FLOAT_EQ(drop.velocity[2], -fall);
    EXPECT_FLOAT_EQ(drop.position[2], 8.0f - kDt * fall);
    EXPECT_EQ(drop.velocity[0], 0.0f);
    EXPECT_EQ(drop.velocity[1], 0.0f);
    EXPECT_EQ(drop.position[0], -3.0f);
    EXPECT_EQ(drop.position[1], 17.0f);
    EXPECT_EQ(rain.translations[1]->translation.getValue(), drop.position);
}

// With mass 0.38 the velocity change (dt / m) x (-9.81 m) comes out 1 ulp
// away from -9.81 dt, from the other groupings of the same product and from
// the product formed in double; z + dt v from 0.03 comes out 1 ulp away from
// the sum formed in double.
TEST(RainDropsTest, FallRoundsInItsOwnOrder) {
    RainDrops rain(1, dropRadius, 0.38f);
    RainDrop &drop = rain.drops[0];
    drop.position.setValue(0.0f, 0.0f, 0.03f);
    // Starting at rest leaves the velocity change as the whole result, about -0.1962, with no
    // further sum to round it; z then goes from 0.03 to about 0.026076.
    drop.velocity.setValue(0.0f, 0.0f, 0.0f);
    rain.step(kDt);
    EXPECT_TRUE(sameBits(drop.velocity[2], -0x1.91d15p-3f));
    EXPECT_TRUE(sameBits(drop.position[2], 0x1.ab3aacp-6f));
}

// A separator around each drop keeps its translation from adding to the next one's, and complexity
// and translation must come before the sphere to affect it.
TEST(RainDropsTest, SceneHasTheSharedColourThenOneSeparatorPerDrop) {
    RainDrops rain(3, dropRadius, dropMass);
    resetToSpawnBox(rain);
    SoSeparator *scene = rain.buildScene();
    EXPECT_EQ(scene->getRefCount(), 0);
    scene->ref();
    ASSERT_EQ(scene->getNumChildren(), 4);
    auto *colour = dynamic_cast<SoBaseColor *>(scene->getChild(0));
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->rgb[0], SbColor(0.7f, 0.7f, 0.8f));
    for (int i = 0; i < 3; ++i) {
        auto *drop = dynamic_cast<SoSeparator *>(scene->getChild(i + 1));
        ASSERT_NE(drop, nullptr);
        ASSERT_EQ(drop->getNumChildren(), 3);
        auto *complexity = dynamic_cast<SoComplexity *>(drop->getChild(0));
        ASSERT_NE(complexity, nullptr);
        EXPECT_EQ(complexity->value.getValue(), 0.5f);
        EXPECT_EQ(complexity->type.getValue(), SoComplexity::SCREEN_SPACE);
        // The scene holds the very nodes that step writes to, so a moving drop needs no
        // rebuilding.
        EXPECT_EQ(drop->getChild(1), static_cast<SoNode *>(rain.translations[i]));
        EXPECT_EQ(drop->getChild(2), static_cast<SoNode *>(rain.spheres[i]));
    }
    scene->unref();
}

// With no drops, reset and step have nothing to do but must still run, and the scene keeps its
// colour node.
TEST(RainDropsTest, EmptySetHasEmptyArraysAndJustTheColour) {
    RainDrops rain(0, dropRadius, dropMass);
    EXPECT_TRUE(rain.drops.empty());
    EXPECT_TRUE(rain.spheres.empty());
    EXPECT_TRUE(rain.translations.empty());
    resetToSpawnBox(rain);
    rain.step(kDt);
    SoSeparator *scene = rain.buildScene();
    scene->ref();
    ASSERT_EQ(scene->getNumChildren(), 1);
    EXPECT_NE(dynamic_cast<SoBaseColor *>(scene->getChild(0)), nullptr);
    scene->unref();
}

}  // namespace
