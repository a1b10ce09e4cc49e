#include "waves/RainWorld.h"

#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTranslation.h>
#include <Inventor/nodes/SoVertexProperty.h>
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>

namespace {

constexpr float kDt = 0.02f;  // the program's time step, seconds

// A world with its own spacing and drop count, undamped.
RainVariant testVariant(float spacing, int dropCount) {
    return {"test", 'T', spacing, dropCount, false, 1.0f};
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

bool isFreshSpawn(const RainDrop &drop) {
    return drop.velocity == SbVec3f(0.0f, 0.0f, -20.0f) && drop.position[2] >= dropZMin &&
           drop.position[2] <= dropZMax && drop.position[2] == std::trunc(drop.position[2]);
}

TEST(RainWorldTest, EachVariantBuildsItsGridAndDropsFlatAndReady) {
    const int cells[] = {50, 100, 50, 100};
    for (size_t v = 0; v < std::size(kRainVariants); ++v) {
        const RainVariant &variant = kRainVariants[v];
        SCOPED_TRACE(variant.program);
        RainWorld world(variant);
        EXPECT_EQ(world.heightField->nx, cells[v]);
        EXPECT_EQ(world.heightField->ny, cells[v]);
        EXPECT_EQ(world.rainDrops->drops.size(), size_t(variant.dropCount));
        for (const RainDrop &drop : world.rainDrops->drops) {
            EXPECT_TRUE(isFreshSpawn(drop));
            EXPECT_GE(drop.position[0], spawnXMin);
            EXPECT_LE(drop.position[0], spawnXMax);
        }
        const float *first = world.heightField->vertices;
        const float *last = first + 3 * (cells[v] * cells[v] - 1);
        EXPECT_EQ(SbVec3f(first), SbVec3f(-50.0f, -50.0f, 0.0f));
        EXPECT_EQ(SbVec3f(last), SbVec3f(cells[v] == 50 ? 48.0f : 49.0f,
                                         cells[v] == 50 ? 48.0f : 49.0f, 0.0f));
    }
    EXPECT_EQ(RainWorld().rainDrops->drops.size(), 50u);  // variant A
}

TEST(RainWorldTest, WaveStepUsesTheVariantsDamping) {
    // Centre of one raised cell after a step: 0.84 at h = 2, 0.36 at h = 1.
    for (const RainVariant &variant : kRainVariants) {
        SCOPED_TRACE(variant.program);
        RainWorld world(variant);
        world.heightField->current[25][25].height = 1.0f;
        world.step(kDt);  // every drop is still in the air
        const float undamped = variant.gridSpacing == 2.0f ? 0.84f : 0.36f;
        EXPECT_FLOAT_EQ(world.heightField->current[25][25].height,
                        variant.damped ? undamped * variant.heightDamping : undamped);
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
    RainWorld coarse(testVariant(2.0f, 0)), fine(testVariant(1.0f, 0));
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
    RainWorld world(testVariant(2.0f, 2));
    const float fall = fallInOneStep(kDt);
    RainDrop &onSurface = world.rainDrops->drops[0];
    RainDrop &justAbove = world.rainDrops->drops[1];
    place(onSurface, 10.0f, 10.0f, -fall);        // lands on z = 0 exactly
    place(justAbove, -20.0f, 10.0f, -fall + 1e-3f);
    world.step(kDt);

    // 2 x 0.02 x (20 + 9.81 x 0.02) lower, and not deep enough to re-spawn.
    EXPECT_FLOAT_EQ(world.heightField->current[31][31].height,
                    -2.0f * 0.02f * (20.0f + 9.81f * 0.02f));
    EXPECT_EQ(onSurface.position[2], 0.0f);
    EXPECT_EQ(world.heightField->current[16][31].height, 0.0f);
    EXPECT_GT(justAbove.position[2], 0.0f);
    EXPECT_EQ(world.heightField->next[31][31].height, 0.0f);  // only current is pushed
    EXPECT_EQ(world.heightField->current[31][31].velocity, 0.0f);
}

TEST(RainWorldTest, DropRespawnsAtExactlyItsRadiusUnderTheSurface) {
    // dt = 0 leaves the water, the drops and the push at zero; only the
    // re-spawn test acts.
    struct Case {
        float z;
        bool respawns;
    };
    const Case cases[] = {
        {1.0f - dropRadius, true},
        {std::nextafter(1.0f - dropRadius, 1.0f), false},
        {-3.0f, true},
        {1.0f, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.z);
        RainWorld world(testVariant(2.0f, 1));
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

TEST(RainWorldTest, TwoDropsOverOneCellPushInIndexOrder) {
    // x = -44 and -43 both fall on the grid point x = -44 at h = 2.
    const float fall = fallInOneStep(kDt);
    {
        // Both land on z = 0; the first push leaves the second above water.
        RainWorld world(testVariant(2.0f, 2));
        place(world.rainDrops->drops[0], -44.0f, 0.0f, -fall);
        place(world.rainDrops->drops[1], -43.0f, 0.0f, -fall);
        world.step(kDt);
        const float once = world.heightField->current[4][26].height;
        EXPECT_LT(once, 0.0f);
        RainWorld single(testVariant(2.0f, 1));
        place(single.rainDrops->drops[0], -44.0f, 0.0f, -fall);
        single.step(kDt);
        EXPECT_EQ(once, single.heightField->current[4][26].height);
    }
    {
        // Both deep under: both push, the second from the lowered height,
        // and both re-spawn.
        RainWorld world(testVariant(2.0f, 2));
        place(world.rainDrops->drops[0], -44.0f, 0.0f, -10.0f);
        place(world.rainDrops->drops[1], -43.0f, 0.0f, -10.0f);
        world.step(kDt);
        const RainDrops &rain = *world.rainDrops;
        EXPECT_TRUE(isFreshSpawn(rain.drops[0]));
        EXPECT_TRUE(isFreshSpawn(rain.drops[1]));
        const float vz = -20.0f - 9.81f * kDt;
        const float onePush = vz * dropMass * kDt;
        EXPECT_FLOAT_EQ(world.heightField->current[4][26].height, onePush + onePush);
    }
}

TEST(RainWorldTest, ExtremeSpawnColumnsLandOnTheirCells) {
    struct Case {
        float x;
        int hCoarse, hFine;  // cell index at h = 2 and h = 1
    };
    const Case cases[] = {{-45.0f, 3, 6}, {45.0f, 48, 96}};
    for (const RainVariant &variant : kRainVariants) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << variant.program << " x = y = " << c.x);
            RainWorld world(variant);
            for (RainDrop &drop : world.rainDrops->drops) place(drop, 0.0f, 0.0f, 100.0f);
            place(world.rainDrops->drops[0], c.x, c.x, -5.0f);
            world.step(kDt);
            const int i = variant.gridSpacing == 2.0f ? c.hCoarse : c.hFine;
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
    RainWorld world(kRainVariants[1]);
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
    EXPECT_EQ(drops->getNumChildren(), 1 + kRainVariants[0].dropCount);
    EXPECT_NE(dynamic_cast<SoBaseColor *>(drops->getChild(0)), nullptr);
    EXPECT_EQ(water->getRefCount(), 1);
    EXPECT_EQ(drops->getRefCount(), 1);
    scene->unref();
}

}  // namespace
