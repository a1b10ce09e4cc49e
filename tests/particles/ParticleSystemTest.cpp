#include "particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <ctime>
#include <limits>
#include <vector>

#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoComplexity.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSphere.h>
#include <Inventor/nodes/SoTranslation.h>
#include <gtest/gtest.h>

#include "tests/particles/ParticleTestSupport.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kWeight = 9.81f * 5.0f;  // of one particle, rounded as the force is

struct CellCase {
    const char *name;
    SbVec3f centroid;
    SbVec3f position;
    unsigned cell;
};

void PrintTo(const CellCase &c, std::ostream *os) { *os << c.name; }

class ParticleSystemCellIndex : public ::testing::TestWithParam<CellCase> {};

TEST_P(ParticleSystemCellIndex, FilesPositionInSlab) {
    const CellCase &c = GetParam();
    ParticleSystem system(1);
    system.centroid = c.centroid;
    Particle p;
    p.position = c.position;
    EXPECT_EQ(system.cellIndex(p), c.cell);
}

const SbVec3f kOrigin(0.0f, 0.0f, 0.0f);

INSTANTIATE_TEST_SUITE_P(
    Table, ParticleSystemCellIndex,
    ::testing::Values(
        CellCase{"AtCentroid", kOrigin, kOrigin, 7},
        CellCase{"AtOffCentroid", SbVec3f(1, 2, 3), SbVec3f(1, 2, 3), 7},
        CellCase{"OffCentroidOneBelow", SbVec3f(1, 2, 3), SbVec3f(0, 2, 3), 6},
        CellCase{"BelowAlongZ", kOrigin, SbVec3f(0, 0, -4), 6},
        CellCase{"BelowAlongX", kOrigin, SbVec3f(-1, 0, 0), 6},
        CellCase{"JustBelowCentroid", kOrigin, SbVec3f(-0.5f, 0, 0), 6},
        // s = -0.75: one truncation of the weighted sum, not one per axis.
        CellCase{"MixedAxes", kOrigin, SbVec3f(-0.5f, -0.5f, 0), 6},
        CellCase{"MixedAxesOnBoundary", kOrigin, SbVec3f(0, -3, -2), 5},
        CellCase{"SixBelow", kOrigin, SbVec3f(-6, 0, 0), 1},
        CellCase{"BelowLowestBoundary", kOrigin, SbVec3f(-6.5f, 0, 0), 0},
        CellCase{"WellBelow", kOrigin, SbVec3f(-7.5f, 0, 0), 0},
        CellCase{"FarBelow", kOrigin, SbVec3f(-100, 0, 0), 0},
        CellCase{"FarAbove", kOrigin, SbVec3f(100, 0, 0), 7},
        CellCase{"HugeAbove", kOrigin, SbVec3f(3e38f, 3e38f, 3e38f), 7},
        CellCase{"HugeBelow", kOrigin, SbVec3f(-3e38f, 0, 0), 0},
        CellCase{"BeyondIntRange", kOrigin, SbVec3f(1e10f, 0, 0), 7},
        CellCase{"InfiniteAbove", kOrigin, SbVec3f(0, kInf, 0), 7},
        CellCase{"InfiniteBelow", kOrigin, SbVec3f(0, 0, -kInf), 0},
        CellCase{"InfinitiesCancel", kOrigin, SbVec3f(kInf, -kInf, 0), 0},
        CellCase{"NaN", kOrigin, SbVec3f(kNaN, 0, 0), 0},
        CellCase{"NaNCentroid", SbVec3f(0, kNaN, 0), kOrigin, 0}),
    [](const ::testing::TestParamInfo<CellCase> &info) { return info.param.name; });

TEST(ParticleSystemRandom, CoordinateSpansBothBounds) {
    EXPECT_EQ(ParticleSystem::randomCoordinate(-2.5f, 2.5f, 0), -2.5f);
    EXPECT_EQ(ParticleSystem::randomCoordinate(-2.5f, 2.5f, ParticleSystem::kRandomMax), 2.5f);
    EXPECT_EQ(ParticleSystem::randomCoordinate(5.0f, 10.0f, 0), 5.0f);
    EXPECT_EQ(ParticleSystem::randomCoordinate(5.0f, 10.0f, ParticleSystem::kRandomMax), 10.0f);
}

TEST(ParticleSystemRandom, DrawsCoverTheWholeRange) {
    std::srand(1);
    int lowest = ParticleSystem::kRandomMax, highest = 0;
    double sum = 0.0;
    constexpr int kDraws = 200000;
    for (int i = 0; i < kDraws; ++i) {
        const int r = ParticleSystem::drawRandom();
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
    // Retried so that a tick of the calendar clock during the attempt
    // cannot fail the test.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::time_t before = std::time(nullptr);
        system.reset(-1, 1, -2, 2, 5, 10);
        std::vector<SbVec3f> first;
        for (const Particle *p : system.particles)
            first.push_back(p->position);
        system.reset(-1, 1, -2, 2, 5, 10);
        std::srand(static_cast<unsigned>(before));
        const int rz = ParticleSystem::drawRandom();
        const int ry = ParticleSystem::drawRandom();
        const int rx = ParticleSystem::drawRandom();
        if (std::time(nullptr) != before)
            continue;
        for (unsigned i = 0; i < kCount; ++i)
            EXPECT_EQ(system.particles[i]->position, first[i]) << "particle " << i;
        EXPECT_EQ(first[0], SbVec3f(ParticleSystem::randomCoordinate(-1, 1, rx),
                                    ParticleSystem::randomCoordinate(-2, 2, ry),
                                    ParticleSystem::randomCoordinate(5, 10, rz)));
        return;
    }
    FAIL() << "the clock ticked during every attempt";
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

// Two or three particles placed by hand around the centroid; the cells are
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

    ParticleSystem system{3};
};

struct PairCase {
    const char *name;
    SbVec3f qOffset;  // q's position relative to p
    int qListings;    // how many times q is listed in p's cell
    SbVec3f force;    // expected pair force on p
};

void PrintTo(const PairCase &c, std::ostream *os) { *os << c.name; }

class ParticleSystemPairForce : public ParticleSystemForces,
                                public ::testing::WithParamInterface<PairCase> {};

TEST_P(ParticleSystemPairForce, SumsOverOwnCellEntries) {
    const PairCase &c = GetParam();
    p().position.setValue(0, 0, 0);  // at the centroid: cell 7
    q().position = p().position + c.qOffset;
    system.cells[7].push_back(&p());  // a particle never acts on itself
    for (int i = 0; i < c.qListings; ++i)
        system.cells[7].push_back(&q());
    const SbVec3f force = system.pairForce(p());
    expectNear(force, c.force);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParticleSystemPairForce,
    ::testing::Values(
        PairCase{"Alone", SbVec3f(0.5f, 0, 0), 0, SbVec3f(0, 0, 0)},
        PairCase{"AtDistanceOne", SbVec3f(0, 1, 0), 1, SbVec3f(0, 0, 0)},
        PairCase{"Coincident", SbVec3f(0, 0, 0), 1, SbVec3f(0, 0, 0)},
        // 1/0.5^4 - 1/0.5^2 = 12, away from q.
        PairCase{"HalfApart", SbVec3f(0.5f, 0, 0), 1, SbVec3f(-12, 0, 0)},
        PairCase{"HalfApartListedTwice", SbVec3f(0, 0, -0.5f), 2, SbVec3f(0, 0, 24)},
        // 1/2^4 - 1/2^2 = -0.1875: a pull toward q.
        PairCase{"TwoApart", SbVec3f(0, -2, 0), 1, SbVec3f(0, -0.1875f, 0)}),
    [](const ::testing::TestParamInfo<PairCase> &info) { return info.param.name; });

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

struct LimitCase {
    const char *name;
    SbVec3f velocity;
};

void PrintTo(const LimitCase &c, std::ostream *os) { *os << c.name; }

class ParticleSystemForceLimit : public ParticleSystemForces,
                                 public ::testing::WithParamInterface<LimitCase> {};

TEST_P(ParticleSystemForceLimit, CutsLongerForcesToTwiceTheWeight) {
    p().velocity = GetParam().velocity;
    const SbVec3f unlimited = SbVec3f(0, 0, -kWeight) - 0.25f * p().velocity;
    const SbVec3f force = system.totalForce(p());
    EXPECT_NEAR(force.length(), 98.1f, 4 * FLT_EPSILON * 98.1f);
    SbVec3f direction = unlimited;
    direction.normalize();
    expectNear(force / force.length(), direction);
}

INSTANTIATE_TEST_SUITE_P(Table, ParticleSystemForceLimit,
                         ::testing::Values(LimitCase{"Down", SbVec3f(0, 0, 400)},
                                           LimitCase{"Oblique", SbVec3f(400, 0, 0)},
                                           LimitCase{"JustAbove", SbVec3f(0, 0, 196.3f)}),
                         [](const ::testing::TestParamInfo<LimitCase> &info) {
                             return info.param.name;
                         });

TEST_F(ParticleSystemForces, LimitItselfIsKept) {
    // Damping of exactly one weight doubles the force exactly.
    p().velocity.setValue(0, 0, 4 * kWeight);
    const SbVec3f force = system.totalForce(p());
    ASSERT_EQ(force.length(), 2 * kWeight);
    EXPECT_EQ(force, SbVec3f(0, 0, -2 * kWeight));
}

TEST_F(ParticleSystemForces, NaNForceIsLeftAsItIs) {
    p().velocity.setValue(kNaN, 0, 0);
    const SbVec3f force = system.totalForce(p());
    EXPECT_TRUE(std::isnan(force[0]));
    EXPECT_EQ(force[1], 0.0f);
    EXPECT_EQ(force[2], -kWeight);
}

}  // namespace
