#include "particles/ParticleWorld.h"

#include <algorithm>
#include <vector>

#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTranslation.h>
#include <gtest/gtest.h>

#include "particles/ParticleBox.h"
#include "particles/ParticleSystem.h"
#include "tests/particles/ParticleTestSupport.h"

namespace {

constexpr float kDt = 0.05f;  // seconds, the shell's step

TEST(ParticleWorld, DefaultBuildStartsAtRestAboveTheBox) {
    ParticleWorld world;
    ASSERT_EQ(world.particleSystem->count, kParticleBuilds[0].particleCount);
    EXPECT_EQ(world.particleSystem->particles.size(), 100u);
    EXPECT_EQ(world.box->width, 5.0f);
    EXPECT_EQ(world.box->depth, 5.0f);
    EXPECT_EQ(world.box->height, 5.0f);
    for (const Particle *p : world.particleSystem->particles) {
        EXPECT_GE(p->position[0], -2.5f);
        EXPECT_LE(p->position[0], 2.5f);
        EXPECT_GE(p->position[1], -2.5f);
        EXPECT_LE(p->position[1], 2.5f);
        EXPECT_GE(p->position[2], 5.0f);
        EXPECT_LE(p->position[2], 10.0f);
        EXPECT_EQ(p->velocity, SbVec3f(0, 0, 0));
    }
    EXPECT_EQ(totalEntries(*world.particleSystem), 100u);
}

TEST(ParticleWorld, LoneParticleFallsFreely) {
    ParticleWorld world(1);
    Particle &p = *world.particleSystem->particles[0];
    const SbVec3f start = p.position;
    world.step(kDt);
    expectNear(p.force, SbVec3f(0, 0, -9.81f * 5));
    expectNear(p.velocity, SbVec3f(0, 0, -9.81f * 0.05f));
    EXPECT_EQ(p.previousPosition, start);
    EXPECT_EQ(p.position[0], start[0]);
    EXPECT_EQ(p.position[1], start[1]);
    EXPECT_NEAR(p.position[2], start[2] - 9.81f * 0.05f * 0.05f, 2e-6f);
    EXPECT_EQ(world.particleSystem->centroid, p.position);
    EXPECT_EQ(world.particleSystem->translations[0]->translation.getValue(), p.position);
    EXPECT_EQ(totalEntries(*world.particleSystem), 1u);
}

TEST(ParticleWorld, CentroidCountsPositionBeforeTheFloor) {
    ParticleWorld world(1);
    ParticleSystem &system = *world.particleSystem;
    Particle &p = *system.particles[0];
    p.position.setValue(0, 0, 0.01f);
    p.velocity.setValue(0, 0, -10);
    system.centroid = p.position;
    refile(system);
    world.step(kDt);
    EXPECT_LT(system.centroid[2], 0.0f);
    EXPECT_GT(p.position[2], 0.0f);
    EXPECT_NEAR(system.centroid[2], -p.position[2], 1e-6f);
    EXPECT_EQ(system.translations[0]->translation.getValue(), p.position);
}

TEST(ParticleWorld, FirstStepAfterResetListsEveryParticleOnce) {
    ParticleWorld world(100);
    ParticleSystem &system = *world.particleSystem;
    world.step(kDt);
    EXPECT_EQ(totalEntries(system), 100u);
    for (unsigned i = 0; i < system.count; ++i) {
        const Particle *p = system.particles[i];
        int listings = 0;
        for (const auto &cell : system.cells)
            listings += static_cast<int>(std::count(cell.begin(), cell.end(), p));
        EXPECT_EQ(listings, 1) << "particle " << i;
        EXPECT_EQ(system.translations[i]->translation.getValue(), p->position);
    }
}

// Centroid pinned at (0, 0, 7); the cells are filed by hand so that an entry
// is left where the particle no longer is.
class ParticleWorldCells : public ::testing::Test {
protected:
    void place(ParticleWorld &world) {
        ParticleSystem &system = *world.particleSystem;
        system.centroid.setValue(0, 0, 7);
        for (auto &cell : system.cells)
            cell.clear();
        for (Particle *p : system.particles)
            p->velocity.setValue(0, 0, 0);
    }
    // s = -1.01: cell 5. Moving at 2 along x it crosses into cell 6.
    static void setMover(Particle &p) {
        p.position.setValue(-1.01f, 0, 7);
        p.velocity.setValue(2, 0, 0);
    }
};

TEST_F(ParticleWorldCells, EntryLeftBehindCountsAndRepeats) {
    ParticleWorld world(2);
    ParticleSystem &system = *world.particleSystem;
    place(world);
    Particle *q = system.particles[0];
    Particle *p = system.particles[1];
    q->position.setValue(-0.5f, 0, 7);  // s = -0.5: cell 6
    setMover(*p);
    ASSERT_EQ(system.cellIndex(*q), 6u);
    ASSERT_EQ(system.cellIndex(*p), 5u);
    system.cells[5] = {p};
    system.cells[6] = {p, q};  // p left behind in cell 6

    const SbVec3f pStart = p->position;
    world.step(kDt);
    // q moved under the pair force of p's stale entry at p's old position.
    EXPECT_GT(q->force[0], 10.0f);
    // p saw nobody in cell 5 and crossed into cell 6, where its old entry
    // still stands apart from the new one.
    expectNear(p->force, SbVec3f(-0.5f, 0, -9.81f * 5));
    EXPECT_GT(p->position[0], pStart[0]);
    EXPECT_TRUE(system.cells[5].empty());
    EXPECT_EQ(system.cells[6], (std::vector<Particle *>{p, q, p}));
    // A reset drops every left-behind and repeated entry.
    world.reset();
    EXPECT_EQ(totalEntries(system), 2u);
}

TEST_F(ParticleWorldCells, AdjacentRepeatCollapses) {
    ParticleWorld world(1);
    ParticleSystem &system = *world.particleSystem;
    place(world);
    Particle *p = system.particles[0];
    setMover(*p);
    system.cells[5] = {p};
    system.cells[6] = {p};  // left behind, last in its list
    world.step(kDt);
    EXPECT_TRUE(system.cells[5].empty());
    EXPECT_EQ(system.cells[6], (std::vector<Particle *>{p}));
}

TEST(ParticleWorld, SceneHoldsParticlesThenBox) {
    ParticleWorld world(50);
    SoSeparator *root = world.buildScene();
    EXPECT_EQ(root->getRefCount(), 0);
    root->ref();
    ASSERT_EQ(root->getNumChildren(), 2);
    ASSERT_TRUE(root->getChild(0)->isOfType(SoSeparator::getClassTypeId()));
    ASSERT_TRUE(root->getChild(1)->isOfType(SoSeparator::getClassTypeId()));
    EXPECT_EQ(static_cast<SoSeparator *>(root->getChild(0))->getNumChildren(), 50);
    EXPECT_EQ(static_cast<SoSeparator *>(root->getChild(1))->getNumChildren(), 5);
    root->unref();
}

}  // namespace
