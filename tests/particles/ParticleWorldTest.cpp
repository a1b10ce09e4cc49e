#include "particles/ParticleWorld.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTranslation.h>
#include <gtest/gtest.h>

#include "particles/ParticleBox.h"
#include "particles/ParticleSystem.h"
#include "tests/particles/ParticleTestSupport.h"
#include "shell/Families.h"
#include "tests/support/PinnedClock.h"

namespace {

constexpr float kDt = ParticleFamily::settings.timeStep;  // seconds, the programs' step

TEST(ParticleWorld, DefaultBuildStartsAtRestAboveTheBox) {
    ParticleWorld world;
    const unsigned count = kParticleBuilds[0].particleCount;
    ASSERT_EQ(world.particleSystem->count, count);
    EXPECT_EQ(world.particleSystem->particles.size(), count);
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
    EXPECT_EQ(totalEntries(*world.particleSystem), count);
}

#if defined(__GLIBC__)
TEST(ParticleWorld, PinnedClockGivesTheExpectedStart) {
    // Worked out separately, with glibc's rand() after srand(1700000000), its top
    // 15 bits taken as each draw, z then y then x, and the world's ranges in
    // single precision; the centroid sums the 100 starts in index order and
    // multiplies by 1/100, as Coin divides a vector. A narrower range, the
    // draws in another order, or the sum in double each change these bits.
    const PinnedClock pinned(1700000000);
    ParticleWorld world(100);
    const ParticleSystem &system = *world.particleSystem;
    EXPECT_TRUE(sameBits(system.particles[0]->position,
                         SbVec3f(-0x1.2c86d8p+1f, -0x1.0aa116p+0f, 0x1.69c9d4p+2f)));
    EXPECT_TRUE(
        sameBits(system.centroid, SbVec3f(0x1.e4a228p-3f, -0x1.45fe8cp-3f, 0x1.cff898p+2f)));
}
#endif

TEST(ParticleWorld, LoneParticleFallsFreely) {
    ParticleWorld world(1);
    Particle &p = *world.particleSystem->particles[0];
    const SbVec3f start = p.position;
    world.step(kDt);
    expectNear(p.force, SbVec3f(0, 0, -9.81f * 5));
    expectNear(p.velocity, SbVec3f(0, 0, -9.81f * kDt));
    EXPECT_EQ(p.previousPosition, start);
    EXPECT_EQ(p.position[0], start[0]);
    EXPECT_EQ(p.position[1], start[1]);
    EXPECT_NEAR(p.position[2], start[2] - 9.81f * kDt * kDt, 2e-6f);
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
    for (const ParticleBuild &build : kParticleBuilds) {
        SCOPED_TRACE(build.program);
        ParticleWorld world(build.particleCount);
        ParticleSystem &system = *world.particleSystem;
        world.step(kDt);
        EXPECT_EQ(totalEntries(system), build.particleCount);
        for (unsigned i = 0; i < system.count; ++i) {
            const Particle *p = system.particles[i];
            int listings = 0;
            for (const auto &cell : system.cells)
                listings += static_cast<int>(std::count(cell.begin(), cell.end(), p));
            EXPECT_EQ(listings, 1) << "particle " << i;
            EXPECT_EQ(system.translations[i]->translation.getValue(), p->position);
        }
    }
}

TEST(ParticleWorld, StepIntegratesAndAveragesToTheBit) {
    ParticleWorld world(3);
    ParticleSystem &system = *world.particleSystem;
    // In cells 6, 5 and 7 of the centroid at the origin, each alone there
    // and far from the walls and the floor: gravity and damping alone act.
    const SbVec3f positions[] = {SbVec3f(-2, 1.4f, 2.2f), SbVec3f(-2, -0.5f, 2.7f),
                                 SbVec3f(1.1f, 1.5f, 1.2f)};
    const SbVec3f velocities[] = {SbVec3f(0.9f, 2.2f, 0.5f), SbVec3f(2.6f, 2.3f, 1.4f),
                                  SbVec3f(2, -0.9f, -1.4f)};
    for (unsigned i = 0; i < 3; ++i) {
        system.particles[i]->position = positions[i];
        system.particles[i]->velocity = velocities[i];
    }
    system.centroid.setValue(0, 0, 0);
    for (auto &cell : system.cells)
        cell.clear();
    world.step(kDt);
    // Worked out separately in single precision: v + (dt / m) x F, then x + dt x
    // the new v, and the centroid as the positions' sum times 1/3.
    // (dt x F) / m moves z of the velocity by an ulp, the old velocity moves
    // the position, and a true division or a sum in double move the centroid.
    const Particle &p = *system.particles[0];
    EXPECT_TRUE(sameBits(p.velocity, SbVec3f(0x1.cba5e2p-1f, 0x1.18e560p+1f, 0x1.0e55c0p-7f)));
    EXPECT_TRUE(sameBits(p.position, SbVec3f(-0x1.f48240p+0f, 0x1.827d56p+0f, 0x1.19a71ep+1f)));
    EXPECT_TRUE(
        sameBits(system.centroid, SbVec3f(-0x1.c01e0cp-1f, 0x1.b83e40p-1f, 0x1.023104p+1f)));
}

TEST(ParticleWorld, NearCoincidentPairSeparatesInOneStep) {
    ParticleWorld world(2);
    ParticleSystem &system = *world.particleSystem;
    Particle &p = *system.particles[0];
    Particle &q = *system.particles[1];
    p.position.setValue(0, 0, 3);
    q.position.setValue(0, 1e-8f, 3);  // single-precision pair terms overflow
    p.velocity.setValue(0, 0, 0);
    q.velocity.setValue(0, 0, 0);
    system.centroid.setValue(0, 0, 5);  // s = -0.5: both stay in cell 6
    refile(system);
    world.step(kDt);
    for (const Particle *particle : {&p, &q})
        for (const SbVec3f &v : {particle->position, particle->velocity, particle->force})
            ASSERT_TRUE(std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]));
    EXPECT_LT(p.force[1], 0.0f);  // away from q
    EXPECT_GT(q.force[1], 0.0f);  // away from where p has gone
    EXPECT_GT(q.position[1] - p.position[1], 1e-8f);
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

// Which list a particle goes back into, where in it, and what the refiling
// does to repeated entries: particle 0 moves (or bounces), particle 1 rests
// in cell 4 and has entries left behind in other cells by hand.
TEST_F(ParticleWorldCells, StepRefilesAfterTheCollisionAndCollapsesRunsInTheListAppendedTo) {
    struct Body {
        SbVec3f position;
        SbVec3f velocity;
    };
    struct Filing {
        unsigned cell;
        std::vector<int> entries;  // particle indices, front to back
    };
    struct Case {
        const char *name;
        Body moved;
        std::vector<Filing> before, after;  // cells not named are empty
    };
    const Body from5to6{SbVec3f(-1.01f, 0, 7), SbVec3f(2, 0, 0)};
    const Body from6to7{SbVec3f(-0.05f, 0, 7), SbVec3f(2, 0, 0)};
    const Body restingIn6{SbVec3f(-0.5f, 0, 7), SbVec3f(0, 0, 0)};
    // Below the floor after integration (cell 5), mirrored to z = 0.51
    // (cell 6).
    const Body bouncing{SbVec3f(0.8f, 0, 0.01f), SbVec3f(0, 0, -10)};
    const Case cases[] = {
        {"appended at the end", from5to6, {{5, {0}}, {6, {1}}, {4, {1}}},
         {{6, {1, 0}}, {4, {1}}}},
        {"filed where the floor sent it", bouncing, {{6, {0}}, {4, {1}}}, {{6, {0}}, {4, {1}}}},
        {"every entry removed", from5to6, {{5, {0, 1, 0}}, {4, {1}}},
         {{5, {1}}, {6, {0}}, {4, {1}}}},
        // Removing 0 joins the two entries of 1 into a run; 0 goes back in.
        {"run in the middle collapses", restingIn6, {{6, {1, 0, 1}}, {4, {1}}},
         {{6, {1, 0}}, {4, {1}}}},
        // ... but 0 goes elsewhere, and only the list it joins is collapsed.
        {"run stays in the list left", from6to7, {{6, {1, 0, 1}}, {4, {1}}},
         {{6, {1, 1}}, {7, {0}}, {4, {1}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ParticleWorld world(2);
        ParticleSystem &system = *world.particleSystem;
        place(world);
        system.particles[0]->position = c.moved.position;
        system.particles[0]->velocity = c.moved.velocity;
        system.particles[1]->position.setValue(-1.5f, -2, 7);  // s = -2.5: cell 4
        auto fill = [&](const std::vector<Filing> &filings) {
            std::vector<Particle *> cells[ParticleSystem::kCellCount];
            for (const Filing &filing : filings)
                for (int i : filing.entries)
                    cells[filing.cell].push_back(system.particles[i]);
            return std::vector<std::vector<Particle *>>(std::begin(cells), std::end(cells));
        };
        const auto before = fill(c.before);
        std::copy(before.begin(), before.end(), system.cells);
        world.step(kDt);
        const auto after = fill(c.after);
        for (unsigned k = 0; k < ParticleSystem::kCellCount; ++k)
            EXPECT_EQ(system.cells[k], after[k]) << "cell " << k;
    }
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
