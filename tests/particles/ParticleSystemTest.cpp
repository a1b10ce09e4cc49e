#include "particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <vector>

#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoComplexity.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSphere.h>
#include <Inventor/nodes/SoTranslation.h>
#include <gtest/gtest.h>

#include "particles/Length.h"
#include "tests/particles/ParticleTestSupport.h"
#include "tests/support/PinnedClock.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kWeight = 9.81f * 5.0f;  // of one particle, rounded as the force is

TEST(ParticleSystem, CellIndexFilesPositionInSlab) {
    const SbVec3f origin(0.0f, 0.0f, 0.0f);
    struct Case {
        const char *name;
        SbVec3f centroid;
        SbVec3f position;
        unsigned cell;
    };
    const Case cases[] = {
        {"at centroid", origin, origin, 7},
        {"at off centroid", SbVec3f(1, 2, 3), SbVec3f(1, 2, 3), 7},
        {"off centroid one below", SbVec3f(1, 2, 3), SbVec3f(0, 2, 3), 6},
        {"below along z", origin, SbVec3f(0, 0, -4), 6},
        {"below along x", origin, SbVec3f(-1, 0, 0), 6},
        {"just below centroid", origin, SbVec3f(-0.5f, 0, 0), 6},
        // s = -0.75: one truncation of the weighted sum, not one per axis.
        {"mixed axes", origin, SbVec3f(-0.5f, -0.5f, 0), 6},
        {"mixed axes on boundary", origin, SbVec3f(0, -3, -2), 5},
        // The weighted sum is exactly 8, one past the last cell.
        {"sum exactly eight", origin, SbVec3f(1, 0, 0), 7},
        {"six below", origin, SbVec3f(-6, 0, 0), 1},
        {"below lowest boundary", origin, SbVec3f(-6.5f, 0, 0), 0},
        {"well below", origin, SbVec3f(-7.5f, 0, 0), 0},
        {"far below", origin, SbVec3f(-100, 0, 0), 0},
        {"far above", origin, SbVec3f(100, 0, 0), 7},
        {"huge above", origin, SbVec3f(3e38f, 3e38f, 3e38f), 7},
        {"huge below", origin, SbVec3f(-3e38f, 0, 0), 0},
        {"beyond int range", origin, SbVec3f(1e10f, 0, 0), 7},
        {"infinite above", origin, SbVec3f(0, kInf, 0), 7},
        {"infinite below", origin, SbVec3f(0, 0, -kInf), 0},
        {"infinities cancel", origin, SbVec3f(kInf, -kInf, 0), 0},
        {"NaN", origin, SbVec3f(kNaN, 0, 0), 0},
        {"NaN centroid", SbVec3f(0, kNaN, 0), origin, 0},
    };
    ParticleSystem system(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        system.centroid = c.centroid;
        Particle p;
        p.position = c.position;
        EXPECT_EQ(system.cellIndex(p), c.cell);
    }
}

TEST(ParticleSystemRandom, ScaledDrawRoundsProductThenQuotient) {
    constexpr int kMax = ParticleSystem::kRandomMax;
    struct Case {
        const char *name;
        int r;
        float lo, hi;
        float expected;
    };
    // The inner draws' bits were worked out separately, in single precision: lo +
    // (r x (hi - lo)) / 32767, each step rounded. Taking (hi - lo) / 32767 or
    // r / 32767 first, or the sum in double, ends one or two ulp away.
    const Case cases[] = {
        {"lowest across", 0, -2.5f, 2.5f, -2.5f},
        {"highest across", kMax, -2.5f, 2.5f, 2.5f},
        {"lowest up", 0, 5.0f, 10.0f, 5.0f},
        {"highest up", kMax, 5.0f, 10.0f, 10.0f},
        {"inner across", 3360, -2.5f, 2.5f, -0x1.fcbef8p+0f},
        {"inner up", 6899, 5.0f, 10.0f, 0x1.836008p+2f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameBits(ParticleSystem::scaleDraw(c.r, c.lo, c.hi), c.expected));
    }
}

TEST(ParticleSystemRandom, DrawsCoverTheWholeRange) {
    std::srand(1);
    int lowest = ParticleSystem::kRandomMax, highest = 0;
    double sum = 0.0;
    constexpr int kDraws = 200000;
    for (int i = 0; i < kDraws; ++i) {
        const int r = ParticleSystem::randomDraw();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, ParticleSystem::kRandomMax);
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
        sum += r;
    }
    EXPECT_LT(lowest, 10);
    EXPECT_GT(highest, ParticleSystem::kRandomMax - 10);
    EXPECT_NEAR(sum / kDraws, ParticleSystem::kRandomMax / 2.0, 100.0);
}

class ParticleSystemReset : public ::testing::Test {
protected:
    static constexpr unsigned kCount = 100;
    void resetInWorldRanges() { system.reset(-2.5f, 2.5f, -2.5f, 2.5f, 5.0f, 10.0f); }

    void expectFreshStart() {
        ASSERT_EQ(system.particles.size(), kCount);
        ASSERT_EQ(system.spheres.size(), kCount);
        ASSERT_EQ(system.translations.size(), kCount);
        double sum[3] = {0, 0, 0};
        for (unsigned i = 0; i < kCount; ++i) {
            const Particle &p = *system.particles[i];
            EXPECT_GE(p.position[0], -2.5f);
            EXPECT_LE(p.position[0], 2.5f);
            EXPECT_GE(p.position[1], -2.5f);
            EXPECT_LE(p.position[1], 2.5f);
            EXPECT_GE(p.position[2], 5.0f);
            EXPECT_LE(p.position[2], 10.0f);
            EXPECT_EQ(p.velocity, SbVec3f(0, 0, 0));
            EXPECT_EQ(p.force, SbVec3f(0, 0, 0));
            EXPECT_EQ(p.previousPosition, SbVec3f(0, 0, 0));
            EXPECT_EQ(p.mass, 5.0f);
            EXPECT_EQ(system.translations[i]->translation.getValue(), p.position);
            for (int k = 0; k < 3; ++k)
                sum[k] += p.position[k];
        }
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(system.centroid[k], sum[k] / kCount, 1e-5) << "axis " << k;

        // Every particle listed exactly once, in its own cell, each list in
        // ascending particle order.
        EXPECT_EQ(totalEntries(system), kCount);
        for (unsigned cell = 0; cell < ParticleSystem::kCellCount; ++cell) {
            const Particle *previous = nullptr;
            for (const Particle *p : system.cells[cell]) {
                EXPECT_EQ(system.cellIndex(*p), cell);
                auto at = [&](const Particle *q) {
                    return std::find(system.particles.begin(), system.particles.end(), q);
                };
                if (previous) {
                    EXPECT_LT(at(previous), at(p));
                }
                previous = p;
            }
        }
    }

    ParticleSystem system{kCount};
};

TEST_F(ParticleSystemReset, StartsAtRestInRangeAndFiledOnce) {
    EXPECT_TRUE(system.particles.empty());
    resetInWorldRanges();
    expectFreshStart();
}

TEST_F(ParticleSystemReset, RepeatedResetsReuseParticlesAndNodes) {
    resetInWorldRanges();
    const std::vector<Particle *> particles = system.particles;
    const std::vector<SoSphere *> spheres = system.spheres;
    const std::vector<SoTranslation *> translations = system.translations;
    for (Particle *p : particles) {
        p->velocity.setValue(1, 2, 3);
        p->mass = 1.0f;
    }
    system.cells[3].push_back(particles[0]);  // a stray entry for the reset to drop
    resetInWorldRanges();
    resetInWorldRanges();
    EXPECT_EQ(system.particles, particles);
    EXPECT_EQ(system.spheres, spheres);
    EXPECT_EQ(system.translations, translations);
    expectFreshStart();
}

TEST_F(ParticleSystemReset, SameSecondGivesSameStartDrawnZThenYThenX) {
    const std::time_t second = 1234567;
    const PinnedClock pinned(second);
    system.reset(-1, 1, -2, 2, 5, 10);
    std::vector<SbVec3f> first;
    for (const Particle *p : system.particles)
        first.push_back(p->position);
    std::rand();  // draws between resets do not carry over
    system.reset(-1, 1, -2, 2, 5, 10);
    for (unsigned i = 0; i < kCount; ++i)
        EXPECT_EQ(system.particles[i]->position, first[i]) << "particle " << i;
    std::srand(static_cast<unsigned>(second));
    const int rz = ParticleSystem::randomDraw();
    const int ry = ParticleSystem::randomDraw();
    const int rx = ParticleSystem::randomDraw();
    EXPECT_EQ(first[0], SbVec3f(ParticleSystem::scaleDraw(rx, -1, 1),
                                ParticleSystem::scaleDraw(ry, -2, 2),
                                ParticleSystem::scaleDraw(rz, 5, 10)));
}

TEST_F(ParticleSystemReset, SceneShowsEveryParticleWithItsNodes) {
    resetInWorldRanges();
    SoSeparator *root = system.buildScene();
    EXPECT_EQ(root->getRefCount(), 0);
    root->ref();
    ASSERT_EQ(root->getNumChildren(), static_cast<int>(kCount));
    for (unsigned i = 0; i < kCount; ++i) {
        ASSERT_TRUE(root->getChild(i)->isOfType(SoSeparator::getClassTypeId()));
        auto *particle = static_cast<SoSeparator *>(root->getChild(i));
        ASSERT_EQ(particle->getNumChildren(), 4);
        ASSERT_TRUE(particle->getChild(0)->isOfType(SoComplexity::getClassTypeId()));
        auto *complexity = static_cast<SoComplexity *>(particle->getChild(0));
        EXPECT_EQ(complexity->value.getValue(), 0.1f);
        EXPECT_EQ(complexity->type.getValue(), SoComplexity::SCREEN_SPACE);
        ASSERT_TRUE(particle->getChild(1)->isOfType(SoBaseColor::getClassTypeId()));
        auto *colour = static_cast<SoBaseColor *>(particle->getChild(1));
        ASSERT_EQ(colour->rgb.getNum(), 1);
        EXPECT_EQ(colour->rgb[0], SbColor(0.2f, 0.2f, 0.8f));
        EXPECT_EQ(particle->getChild(2), system.translations[i]);
        EXPECT_EQ(particle->getChild(3), system.spheres[i]);
        EXPECT_EQ(system.spheres[i]->radius.getValue(), 0.2f);
    }
    // A later reset moves the same nodes that the scene shows.
    resetInWorldRanges();
    for (unsigned i = 0; i < kCount; ++i) {
        auto *particle = static_cast<SoSeparator *>(root->getChild(i));
        auto *translation = static_cast<SoTranslation *>(particle->getChild(2));
        EXPECT_EQ(translation->translation.getValue(), system.particles[i]->position);
    }
    root->unref();
}

// Up to four particles placed by hand around the centroid; the cells are
// filled by each test.
class ParticleSystemForces : public ::testing::Test {
protected:
    void SetUp() override {
        system.reset(-1, 1, -1, 1, -1, 1);
        for (auto &cell : system.cells)
            cell.clear();
        system.centroid.setValue(0, 0, 0);
        for (Particle *q : system.particles) {
            q->velocity.setValue(0, 0, 0);
            q->position.setValue(0, 0, 0);
        }
    }
    Particle &p() { return *system.particles[0]; }
    Particle &q() { return *system.particles[1]; }
    Particle &r() { return *system.particles[2]; }
    Particle &s() { return *system.particles[3]; }

    ParticleSystem system{4};
};

TEST_F(ParticleSystemForces, PairForceSumsOverOwnCellEntries) {
    struct Case {
        const char *name;
        SbVec3f qOffset;  // q's position relative to p
        int qListings;    // how many times q is listed in p's cell
        SbVec3f force;    // expected pair force on p
    };
    const Case cases[] = {
        {"alone", SbVec3f(0.5f, 0, 0), 0, SbVec3f(0, 0, 0)},
        {"at distance one", SbVec3f(0, 1, 0), 1, SbVec3f(0, 0, 0)},
        {"coincident", SbVec3f(0, 0, 0), 1, SbVec3f(0, 0, 0)},
        // 1/0.5^4 - 1/0.5^2 = 12, away from q.
        {"half apart", SbVec3f(0.5f, 0, 0), 1, SbVec3f(-12, 0, 0)},
        {"half apart listed twice", SbVec3f(0, 0, -0.5f), 2, SbVec3f(0, 0, 24)},
        // 1/2^4 - 1/2^2 = -0.1875: a pull toward q.
        {"two apart", SbVec3f(0, -2, 0), 1, SbVec3f(0, -0.1875f, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        p().position.setValue(0, 0, 0);  // at the centroid: cell 7
        q().position = p().position + c.qOffset;
        system.cells[7] = {&p()};  // a particle never acts on itself
        for (int i = 0; i < c.qListings; ++i)
            system.cells[7].push_back(&q());
        expectNear(system.pairForce(p()), c.force);
    }
}

TEST_F(ParticleSystemForces, PairTermsInListOrderToTheBit) {
    q().position.setValue(-1, -0.5f, -0.9f);
    r().position.setValue(-0.5f, 0.4f, -0.6f);
    s().position.setValue(-0.2f, -0.6f, 0.4f);
    system.cells[7] = {&q(), &r(), &s()};
    // Worked out separately in single precision: r^4 as r^2 x r^2, then 1/r^4 -
    // 1/r^2 over r, the terms added front to back. r^4 as r^3 x r or as a
    // power, 1/r^4 as (1/r^2)^2, the direction d / r times the magnitude, or
    // the terms added back to front each move some component by an ulp.
    EXPECT_TRUE(
        sameBits(system.pairForce(p()), SbVec3f(0x1.b01db2p-2f, 0x1.b8e25ep-1f, -0x1.485f44p-1f)));
}

TEST_F(ParticleSystemForces, OnlyOwnCellActs) {
    p().position.setValue(-0.1f, 0, 0);  // cell 6
    q().position.setValue(0.3f, 0, 0);   // cell 7, 0.4 away
    r().position.setValue(-0.6f, 0, 0);  // cell 6, 0.5 away
    system.cells[6] = {&p(), &r()};
    system.cells[7] = {&q()};
    ASSERT_EQ(system.cellIndex(p()), 6u);
    expectNear(system.pairForce(p()), SbVec3f(12, 0, 0));
    // q feels nobody: p and r are listed in another cell only.
    expectNear(system.pairForce(q()), SbVec3f(0, 0, 0));
}

TEST_F(ParticleSystemForces, TotalAddsGravityDampingAndPairs) {
    p().position.setValue(0, 0, 0);
    q().position.setValue(-0.5f, 0, 0);
    p().velocity.setValue(4, 0, 0);
    system.cells[7] = {&q()};
    // Gravity 9.81 x 5 down, damping -0.25 x velocity, pair term 12 away
    // from q.
    expectNear(system.totalForce(p()), SbVec3f(-1 + 12, 0, -kWeight));
}

TEST_F(ParticleSystemForces, TotalAddsGravityThenDampingThenPairToTheBit) {
    q().position.setValue(-0.8f, -0.8f, 0.3f);
    p().velocity.setValue(-31, 23.8f, -34.9f);
    system.cells[7] = {&q()};
    // Worked out separately in single precision: (G + D) + P. G + (D + P), or
    // the pair term first, ends an ulp away in z.
    EXPECT_TRUE(sameBits(system.totalForce(p()),
                         SbVec3f(0x1.e76074p+2f, -0x1.856c58p+2f, -0x1.423222p+5f)));
}

TEST_F(ParticleSystemForces, LongerForcesAreCutToTwiceTheWeight) {
    const SbVec3f velocities[] = {SbVec3f(0, 0, 400), SbVec3f(400, 0, 0), SbVec3f(0, 0, 196.3f)};
    for (const SbVec3f &velocity : velocities) {
        SCOPED_TRACE(::testing::PrintToString(velocity));
        p().velocity = velocity;
        const SbVec3f unlimited = SbVec3f(0, 0, -kWeight) - 0.25f * p().velocity;
        const SbVec3f force = system.totalForce(p());
        EXPECT_NEAR(force.length(), 98.1f, 4 * FLT_EPSILON * 98.1f);
        SbVec3f direction = unlimited;
        direction.normalize();
        expectNear(force / force.length(), direction);
    }
}

TEST_F(ParticleSystemForces, LimitItselfIsKept) {
    struct Case {
        const char *name;
        SbVec3f velocity;
        SbVec3f force;  // G + D, whose length is exactly 2 x 49.05
    };
    const Case cases[] = {
        // Damping of exactly one weight doubles the force exactly; along an
        // axis a rescale would give the same bits.
        {"along z", SbVec3f(0, 0, 4 * kWeight), SbVec3f(0, 0, -2 * kWeight)},
        // Off the axes F / |F| x |F| is an ulp off in x: only a test that
        // leaves a length equal to the limit alone keeps these bits.
        {"oblique", SbVec3f(271.5f, 0, 0x1.5c7260p+6f), SbVec3f(-67.875f, 0, -0x1.1b4fccp+6f)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        p().velocity = c.velocity;
        const SbVec3f force = system.totalForce(p());
        ASSERT_EQ(lengthOf(force), 2 * kWeight);
        EXPECT_TRUE(sameBits(force, c.force));
    }
}

TEST_F(ParticleSystemForces, NaNForceIsLeftAsItIs) {
    p().velocity.setValue(kNaN, 0, 0);
    const SbVec3f force = system.totalForce(p());
    EXPECT_TRUE(std::isnan(force[0]));
    EXPECT_EQ(force[1], 0.0f);
    EXPECT_EQ(force[2], -kWeight);
}

// Closer than about 1e-5 a single-precision pair term, the sum or its length
// overflows: the force would be cut to zero or turn NaN. A pair whose
// distance is greater than 0 still pushes p away from q with the limited
// force; one too close for its distance to be greater than 0 is skipped.
TEST_F(ParticleSystemForces, NearCoincidentPairPushesApartWithTheLimitedForce) {
    struct Case {
        const char *name;
        SbVec3f at;       // p's position, in cell 7
        SbVec3f qOffset;  // q's position relative to p
        bool pushes;
    };
    const Case cases[] = {
        {"a thousandth apart", SbVec3f(0, 0, 0), SbVec3f(1e-3f, 0, 0), true},
        {"length of the sum overflows", SbVec3f(0.3f, -0.2f, 0.1f), SbVec3f(5e-6f, -5e-6f, 5e-6f),
         true},
        {"one ulp apart at one", SbVec3f(1, 1, 1), SbVec3f(0x1p-23f, 0, 0), true},
        {"term overflows along an axis", SbVec3f(0, 0, 0), SbVec3f(0, 0, 1e-8f), true},
        {"terms overflow obliquely", SbVec3f(0, 0, 0), SbVec3f(1e-8f, 1e-8f, -1e-8f), true},
        {"square of distance subnormal", SbVec3f(0, 0, 0), SbVec3f(1e-20f, -1e-20f, 0), true},
        {"squares round to zero", SbVec3f(0, 0, 0), SbVec3f(1e-23f, 0, 0), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        p().position = c.at;
        q().position = c.at + c.qOffset;
        ASSERT_EQ(system.cellIndex(p()), 7u);
        system.cells[7] = {&q()};
        const SbVec3f force = system.totalForce(p());
        if (!(std::isfinite(force[0]) && std::isfinite(force[1]) && std::isfinite(force[2]))) {
            ADD_FAILURE() << "force " << ::testing::PrintToString(force);
            continue;
        }
        if (!c.pushes) {
            EXPECT_EQ(force, SbVec3f(0, 0, -kWeight));
            continue;
        }
        EXPECT_NEAR(force.length(), 2 * kWeight, 4 * FLT_EPSILON * 2 * kWeight);
        SbVec3f away = p().position - q().position;
        away.normalize();
        expectNear(force / force.length(), away, 64);
    }
}

// The force taken again in double skips the pairs the single-precision sum
// skips. A pair whose single-precision length rounds to 0 has a distance
// above 0 in double, and a term there (2^304) that would outweigh all the
// rest: it counts in neither sum.
TEST_F(ParticleSystemForces, RetakenForceSkipsPairsTooCloseInSinglePrecision) {
    p().position.setValue(0, 0, 0);
    q().position.setValue(-0x1p-17f, 0, 0);  // its term 2^68: the length of the sum overflows
    r().position.setValue(0, 0x1p-76f, 0);   // its square 2^-152 rounds to 0
    system.cells[7] = {&q(), &r()};
    ASSERT_EQ(system.cellIndex(p()), 7u);
    const SbVec3f tooClose = p().position - r().position;
    ASSERT_EQ(lengthOf(tooClose), 0.0f);
    ASSERT_GT(std::hypot(double(tooClose[0]), double(tooClose[1]), double(tooClose[2])), 0.0);
    ASSERT_FALSE(std::isfinite(system.pairForce(p()).length()));
    // Worked out separately in double: q's term (2^68 - 2^34, 0, 0) plus
    // gravity, cut to twice the weight. Counting r turns it along -y.
    EXPECT_TRUE(sameBits(system.totalForce(p()), SbVec3f(2 * kWeight, 0, -0x1.2cbce4p-56f)));
}

}  // namespace
