// The step moves the particles of a scene whose separators cache their
// bounding boxes where they are allowed to, as a viewer's scene does: every
// box, cached or not, must follow its particle, and the root must hear that
// the scene changed, so that the viewer redraws. The same must hold for a
// reset after a step, whose translations notify one by one again.

#include <Inventor/SbBox3f.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoDB.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTranslation.h>
#include <Inventor/sensors/SoNodeSensor.h>
#include <gtest/gtest.h>

#include "particles/ParticleSystem.h"
#include "particles/ParticleWorld.h"
#include "shell/Families.h"
#include "tests/particles/ParticleTestSupport.h"

namespace {

constexpr float kDt = ParticleFamily::settings.timeStep;  // seconds, the programs' step
constexpr unsigned kCount = 50;           // particles
constexpr float kBoxCentreSlack = 1e-5f;  // scene units: (min + max) / 2 of a sphere's box

void count(void *notices, SoSensor *) { ++*static_cast<int *>(notices); }

class ParticleScene : public ::testing::Test {
protected:
    void SetUp() override {
        root->ref();
        root->addChild(world.buildScene());
        sensor.setPriority(0);  // called within each notification
        sensor.attach(root);
    }
    void TearDown() override {
        sensor.detach();
        root->unref();
    }

    // Every particle's box, taken from its separator's cache where valid,
    // is centred on the particle, and the root's box holds them all.
    void expectBoxesFollowParticles() {
        const ParticleSystem &system = *world.particleSystem;
        SoGetBoundingBoxAction boxes(SbViewportRegion(100, 100));
        boxes.apply(root);
        const SbBox3f all = boxes.getBoundingBox();
        for (unsigned i = 0; i < kCount; ++i) {
            const SbVec3f &at = system.particles[i]->position;
            EXPECT_TRUE(all.intersect(at)) << "particle " << i;
            boxes.apply(system.separators[i]);
            expectNear(boxes.getBoundingBox().getCenter(), at, kBoxCentreSlack);
        }
    }

    ParticleWorld world{kCount};
    SoSeparator *root = new SoSeparator;
    int notices = 0;
    SoNodeSensor sensor{count, &notices};
};

TEST_F(ParticleScene, CachedBoxesFollowEveryStepAndTheRootHearsOfIt) {
    expectBoxesFollowParticles();  // fills the caches
    for (int step = 0; step < 3; ++step) {
        notices = 0;
        world.step(kDt);
        EXPECT_GE(notices, 1) << "step " << step;
        expectBoxesFollowParticles();
    }
    notices = 0;
    world.reset();
    EXPECT_GE(notices, 1);
    expectBoxesFollowParticles();
}

// The step opens one notification for all its field sets and must close it
// whether or not a scene was built (the benchmarks and the digests step
// worlds without one): left open, no immediate sensor anywhere would run
// again, since the database serves that queue only when the outermost
// notification ends.
class ParticleStepNotification : public ::testing::TestWithParam<bool> {};

TEST_P(ParticleStepNotification, StepClosesItsNotificationAndOtherSensorsStillRun) {
    ParticleWorld world{kCount};
    SoSeparator *root = new SoSeparator;
    root->ref();
    if (GetParam()) root->addChild(world.buildScene());
    SoTranslation *other = new SoTranslation;
    other->ref();
    int runs = 0;
    SoNodeSensor sensor(count, &runs);
    sensor.setPriority(0);
    sensor.attach(other);

    for (int step = 0; step < 2; ++step) {
        world.step(kDt);
        EXPECT_FALSE(SoDB::isNotifying()) << "after step " << step;
        other->translation.setValue(1.0f + static_cast<float>(step), 0.0f, 0.0f);
        EXPECT_EQ(runs, step + 1) << "another node's sensor after step " << step;
    }
    // A bracket left open would spoil every later test in this process.
    while (SoDB::isNotifying()) SoDB::endNotify();
    sensor.detach();
    other->unref();
    root->unref();
}

INSTANTIATE_TEST_SUITE_P(Scenes, ParticleStepNotification, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "WithScene" : "WithoutScene";
                         });

}  // namespace
