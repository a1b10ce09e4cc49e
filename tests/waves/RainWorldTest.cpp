#include "waves/RainWorld.h"

#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSphere.h>
#include <Inventor/nodes/SoTranslation.h>
#include <Inventor/nodes/SoVertexProperty.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "shell/Families.h"
#include "tests/support/FloatBits.h"
#include "tests/support/PinnedClock.h"
#include "tests/waves/BuildExpectations.h"

namespace {

constexpr float kDt = RainFamily::settings.timeStep;  // seconds, the programs' step

// A world with its own spacing and drop count, undamped. Fields set by name,
// so that the row's other fields may change without touching this.
RainBuild testBuild(float spacing, int dropCount) {
    RainBuild build = {};
    build.program = "test";
    build.summary = "test";
    build.gridSpacing = spacing;
    build.dropCount = dropCount;
    build.heightDamping = 1.0f;
    return build;
}

// z of a drop that one step of fall takes from 0 with velocity (0, 0, -20):
// a drop started at -fall lands exactly on z = 0.
float fallInOneStep(float dt) {
    RainDrops twin(1, dropRadius, dropMass);
    twin.drops[0].velocity.setValue(0.0f, 0.0f, -20.0f);
    twin.drops[0].mass = dropMass;
    twin.step(dt);
    return twin.drops[0].position[2];
}

void place(RainDrop &drop, float x, float y, float z, float vz = -20.0f) {
    drop.position.setValue(x, y, z);
    drop.velocity.setValue(0.0f, 0.0f, vz);
}

bool isWhole(float value, float lo, float hi) {
    return value >= lo && value <= hi && value == std::trunc(value);
}

// Starts at whole numbers 5 units inside the water's edge and 2 to 8 above
// it, falling at 20 units per second.
bool isFreshSpawn(const RainDrop &drop) {
    return drop.velocity == SbVec3f(0.0f, 0.0f, -20.0f) && isWhole(drop.position[0], -45, 45) &&
           isWhole(drop.position[1], -45, 45) && isWhole(drop.position[2], 2, 8);
}

// The next spawn position from the generator as it stands: draws for z, y
// and x in that order, scaled in int arithmetic onto 2..8 and -45..45.
SbVec3f nextSpawnPosition() {
    const int rz = RainDrops::randomDraw(), ry = RainDrops::randomDraw(),
              rx = RainDrops::randomDraw();
    return SbVec3f(-45 + rx * 90 / 32767, -45 + ry * 90 / 32767, 2 + rz * 6 / 32767);
}

TEST(RainWorldTest, EachBuildMakesItsGridAndDropsFlatAndReady) {
    for (const RainBuild &build : kRainBuilds) {
        SCOPED_TRACE(build.program);
        const BuildExpectation *expected = expectationFor(build);
        if (!expected) continue;
        RainWorld world(build);
        const int n = expected->cellsPerSide;
        EXPECT_EQ(world.heightField->nx, n);
        EXPECT_EQ(world.heightField->ny, n);
        ASSERT_EQ(world.rainDrops->drops.size(), size_t(expected->dropCount));
        for (size_t k = 0; k < world.rainDrops->drops.size(); ++k) {
            const RainDrop &drop = world.rainDrops->drops[k];
            EXPECT_TRUE(isFreshSpawn(drop));
            EXPECT_EQ(drop.mass, 2.0f);
            EXPECT_EQ(world.rainDrops->spheres[k]->radius.getValue(), 0.5f);
        }
        const float *first = world.heightField->vertices;
        const float *last = first + 3 * (n * n - 1);
        EXPECT_EQ(SbVec3f(first), SbVec3f(-50.0f, -50.0f, 0.0f));
        EXPECT_EQ(SbVec3f(last), SbVec3f(expected->lastVertex, expected->lastVertex, 0.0f));
    }
    if (const BuildExpectation *first = expectationFor(kRainBuilds[0])) {
        EXPECT_EQ(RainWorld().rainDrops->drops.size(), size_t(first->dropCount));
    }
}

TEST(RainWorldTest, ResetDrawsEveryDropFromTheSpawnBox) {
    RainWorld world(testBuild(2.0f, 5));
    const std::time_t second = 1234567;
    const PinnedClock pinned(second);
    world.reset();
    std::srand(static_cast<unsigned>(second));
    for (const RainDrop &drop : world.rainDrops->drops)
        EXPECT_EQ(drop.position, nextSpawnPosition());
}

TEST(RainWorldTest, WaveStepUsesTheBuildsDamping) {
    for (const RainBuild &build : kRainBuilds) {
        SCOPED_TRACE(build.program);
        const BuildExpectation *expected = expectationFor(build);
        if (!expected) continue;
        RainWorld world(build);
        world.heightField->current[25][25].height = 1.0f;
        world.step(kDt);  // every drop is still in the air
        EXPECT_FLOAT_EQ(world.heightField->current[25][25].height, expected->centreHeight);
    }
}

struct LookupCase {
    float spacing;
    float x, y;
    int i, j;  // 0 where there is no cell
};

TEST(RainWorldTest, CellUnderAPoint) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const LookupCase cases[] = {
        {2.0f, -45.0f, 45.0f, 3, 48},  {1.0f, -45.0f, 45.0f, 6, 96},
        {2.0f, 45.0f, -45.0f, 48, 3},  {1.0f, 45.0f, -45.0f, 96, 6},
        {2.0f, -44.0f, -43.0f, 4, 4},  // neighbouring whole numbers share a cell
        {2.0f, -50.0f, 49.9f, 1, 50},  {1.0f, 49.5f, -50.0f, 100, 1},
        // beside the water, over the ghost ring or not a number: no cell
        {2.0f, -50.5f, 0.0f, 0, 0},    {2.0f, 50.0f, 0.0f, 0, 0},
        {2.0f, 0.0f, -51.0f, 0, 0},    {1.0f, 0.0f, 50.0f, 0, 0},
        {2.0f, nan, 0.0f, 0, 0},       {2.0f, 0.0f, nan, 0, 0},
        {2.0f, -inf, 0.0f, 0, 0},      {2.0f, 3e38f, 0.0f, 0, 0},
    };
    RainWorld coarse(testBuild(2.0f, 0)), fine(testBuild(1.0f, 0));
    for (const LookupCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "h " << c.spacing << " at " << c.x << ", " << c.y);
        RainWorld &world = c.spacing == 2.0f ? coarse : fine;
        WaterCell *cell = world.cellUnder(SbVec3f(c.x, c.y, 0.0f));
        if (c.i == 0)
            EXPECT_EQ(cell, nullptr);
        else
            EXPECT_EQ(cell, &world.heightField->current[c.i][c.j]);
    }
}

TEST(RainWorldTest, DropOnTheSurfaceHitsAndPushesByItsMomentum) {
    RainWorld world(testBuild(2.0f, 2));
    const float fall = fallInOneStep(kDt);
    RainDrop &onSurface = world.rainDrops->drops[0];
    RainDrop &justAbove = world.rainDrops->drops[1];
    place(onSurface, 10.0f, 10.0f, -fall);        // lands on z = 0 exactly
    place(justAbove, -20.0f, 10.0f, -fall + 1e-3f);
    world.step(kDt);

    // 2 x dt x (20 + 9.81 x dt) lower, and not deep enough to re-spawn.
    EXPECT_FLOAT_EQ(world.heightField->current[31][31].height,
                    -2.0f * kDt * (20.0f + 9.81f * kDt));
    EXPECT_EQ(onSurface.position[2], 0.0f);
    EXPECT_EQ(world.heightField->current[16][31].height, 0.0f);
    EXPECT_GT(justAbove.position[2], 0.0f);
    EXPECT_EQ(world.heightField->next[31][31].height, 0.0f);  // only current is pushed
    EXPECT_EQ(world.heightField->current[31][31].velocity, 0.0f);
}

// With mass 3.3 the push (vz m) dt comes out 1 ulp away from vz (m dt),
// (vz dt) m and the product formed in double.
TEST(RainWorldTest, PushRoundsInItsOwnOrder) {
    RainWorld world(testBuild(2.0f, 1));
    RainDrop &drop = world.rainDrops->drops[0];
    place(drop, 10.0f, 10.0f, 0.0f);
    drop.mass = 3.3f;
    world.step(kDt);
    ASSERT_TRUE(sameBits(drop.velocity[2], -0x1.4323a2p+4f));
    EXPECT_TRUE(sameBits(world.heightField->current[31][31].height, -0x1.553c26p+0f));
    EXPECT_FALSE(isFreshSpawn(drop));
}

TEST(RainWorldTest, DropRespawnsAtExactlyItsRadiusUnderTheSurface) {
    // dt = 0 leaves the water, the drops and the push at zero; only the
    // re-spawn test acts.
    struct Case {
        const char *name;
        float z;
        bool respawns;
    };
    const Case cases[] = {
        {"0.5 under", 0.5f, true},
        {"just less than 0.5 under", std::nextafter(0.5f, 1.0f), false},
        {"deep under", -3.0f, true},
        {"on the surface", 1.0f, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RainWorld world(testBuild(2.0f, 1));
        RainDrop &drop = world.rainDrops->drops[0];
        world.heightField->current[31][31].height = 1.0f;
        place(drop, 10.0f, 10.0f, c.z, -1.0f);
        world.step(0.0f);
        EXPECT_EQ(isFreshSpawn(drop), c.respawns);
        if (!c.respawns) {
            EXPECT_EQ(drop.position, SbVec3f(10.0f, 10.0f, c.z));
        }
        EXPECT_EQ(world.heightField->current[31][31].height, 1.0f);
    }
}

TEST(RainWorldTest, RespawnTestSeesTheHeightLeftByThisDropsPush) {
    // After its fall the drop is 1.004 under still water: more than 0.5
    // under the surface before its push of -0.808, less than 0.5 under after.
    RainWorld world(testBuild(2.0f, 1));
    RainDrop &drop = world.rainDrops->drops[0];
    place(drop, 10.0f, 10.0f, -0.6f);
    world.step(kDt);
    EXPECT_FALSE(isFreshSpawn(drop));
    EXPECT_FLOAT_EQ(drop.position[2], -1.003924f);
    EXPECT_FLOAT_EQ(world.heightField->current[31][31].height, -0.807848f);
}

TEST(RainWorldTest, RespawnDrawsOnWithoutReseedingAndLeavesTheNodesToTheNextStep) {
    RainWorld world(testBuild(2.0f, 2));
    RainDrops &rain = *world.rainDrops;
    place(rain.drops[0], 20.0f, 10.0f, 100.0f);  // in the air throughout
    place(rain.drops[1], -20.0f, 10.0f, -10.0f);
    std::srand(4242);
    world.step(kDt);
    std::srand(4242);
    EXPECT_EQ(rain.drops[1].position, nextSpawnPosition());
    EXPECT_TRUE(isFreshSpawn(rain.drops[1]));
    // The node still shows where the drop went under.
    const SbVec3f shown = rain.translations[1]->translation.getValue();
    EXPECT_EQ(shown[0], -20.0f);
    EXPECT_EQ(shown[1], 10.0f);
    EXPECT_LT(shown[2], -10.0f);

    world.step(kDt);
    EXPECT_EQ(rain.translations[1]->translation.getValue(), rain.drops[1].position);
}

TEST(RainWorldTest, TwoDropsOverOneCellPushInIndexOrder) {
    // x = -44 and -43 both fall on the grid point x = -44 at h = 2.
    const float fall = fallInOneStep(kDt);
    {
        // Both land on z = 0; the first push leaves the second above water.
        RainWorld world(testBuild(2.0f, 2));
        place(world.rainDrops->drops[0], -44.0f, 0.0f, -fall);
        place(world.rainDrops->drops[1], -43.0f, 0.0f, -fall);
        world.step(kDt);
        const float once = world.heightField->current[4][26].height;
        EXPECT_LT(once, 0.0f);
        RainWorld single(testBuild(2.0f, 1));
        place(single.rainDrops->drops[0], -44.0f, 0.0f, -fall);
        single.step(kDt);
        EXPECT_EQ(once, single.heightField->current[4][26].height);
    }
    {
        // Both deep under: both push, the second from the lowered height,
        // and both re-spawn.
        RainWorld world(testBuild(2.0f, 2));
        place(world.rainDrops->drops[0], -44.0f, 0.0f, -10.0f);
        place(world.rainDrops->drops[1], -43.0f, 0.0f, -10.0f);
        world.step(kDt);
        const RainDrops &rain = *world.rainDrops;
        EXPECT_TRUE(isFreshSpawn(rain.drops[0]));
        EXPECT_TRUE(isFreshSpawn(rain.drops[1]));
        const float vz = -20.0f - 9.81f * kDt;
        const float onePush = vz * 2.0f * kDt;
        EXPECT_FLOAT_EQ(world.heightField->current[4][26].height, onePush + onePush);
    }
}

TEST(RainWorldTest, ExtremeSpawnColumnsLandOnTheirCells) {
    for (const RainBuild &build : kRainBuilds) {
        const BuildExpectation *expected = expectationFor(build);
        if (!expected) continue;
        for (int side = 0; side < 2; ++side) {
            const float x = side == 0 ? -45.0f : 45.0f;
            SCOPED_TRACE(testing::Message() << build.program << " x = y = " << x);
            RainWorld world(build);
            for (RainDrop &drop : world.rainDrops->drops) place(drop, 0.0f, 0.0f, 100.0f);
            place(world.rainDrops->drops[0], x, x, -5.0f);
            world.step(kDt);
            const int i = expected->spawnCells[side];
            HeightField &field = *world.heightField;
            EXPECT_LT(field.current[i][i].height, 0.0f);
            int pushed = 0;
            for (const auto &row : field.current)
                for (const WaterCell &cell : row) pushed += cell.height != 0.0f;
            EXPECT_EQ(pushed, 1);
        }
    }
}

TEST(RainWorldTest, ResetMidRunRestoresStillWaterAndFreshDrops) {
    RainWorld world(kRainBuilds[1]);
    for (RainDrop &drop : world.rainDrops->drops) place(drop, drop.position[0], drop.position[1], -1.0f);
    for (int n = 0; n < 30; ++n) world.step(kDt);
    world.reset();
    HeightField &field = *world.heightField;
    for (auto *buffer : {&field.current, &field.next})
        for (const auto &row : *buffer)
            for (const WaterCell &cell : row) {
                ASSERT_EQ(cell.height, 0.0f);
                ASSERT_EQ(cell.velocity, 0.0f);
            }
    for (int k = 0; k < field.nx * field.ny; ++k) ASSERT_EQ(field.vertices[3 * k + 2], 0.0f);
    for (size_t i = 0; i < world.rainDrops->drops.size(); ++i) {
        EXPECT_TRUE(isFreshSpawn(world.rainDrops->drops[i]));
        EXPECT_EQ(world.rainDrops->translations[i]->translation.getValue(),
                  world.rainDrops->drops[i].position);
    }
}

TEST(RainWorldTest, SceneHoldsTheWaterThenTheDrops) {
    RainWorld world;
    SoSeparator *scene = world.buildScene();
    EXPECT_EQ(scene->getRefCount(), 0);
    scene->ref();
    ASSERT_EQ(scene->getNumChildren(), 2);
    auto *water = dynamic_cast<SoSeparator *>(scene->getChild(0));
    auto *drops = dynamic_cast<SoSeparator *>(scene->getChild(1));
    ASSERT_NE(water, nullptr);
    ASSERT_NE(drops, nullptr);
    ASSERT_EQ(water->getNumChildren(), 6);
    EXPECT_EQ(water->getChild(3), static_cast<SoNode *>(world.heightField->vertexPropertyNode));
    EXPECT_EQ(drops->getNumChildren(), 1 + int(world.rainDrops->drops.size()));
    EXPECT_NE(dynamic_cast<SoBaseColor *>(drops->getChild(0)), nullptr);
    EXPECT_EQ(water->getRefCount(), 1);
    EXPECT_EQ(drops->getRefCount(), 1);
    scene->unref();
}

}  // namespace
