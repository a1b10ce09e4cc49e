// The shell without a window: keys delivered to the real root as Coin events,
// ticks fired through Coin's timer queue, once for each program's settings.

#include "FakeWorld.h"
#include "shell/Shell.h"
#include "driving/ShellDriving.h"

#include <Inventor/SbLinear.h>
#include <Inventor/nodes/SoDirectionalLight.h>
#include <Inventor/nodes/SoSpotLight.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// What each program must show, written out here rather than read from the
// settings, so that a wrong setting is caught.
struct Expected {
    // Compared byte for byte, so a trailing newline counts: the rain text ends in one, the
    // particle text does not.
    const char *help;
    SbVec3f cameraPosition;
    bool spotLight;
    SbVec3f lightLocation;  // spot light only
    SbVec3f lightDirection;
    float lightDropOffRate;  // spot light only
    float lightCutOffAngle;  // spot light only, radians
    // Wall-clock time between two ticks. It is a double because the timer's SbTime gives its
    // seconds back as one, and the comparison is exact.
    double intervalSeconds;
    // World time handed to step() on each tick, independent of the interval: the particle shell
    // passes 0.05 every 0.005 s, ten times faster than the clock, while the rain passes 0.02 every
    // 0.02 s.
    float timeStep;
};

// Turns one program's settings into a type, since typed tests run over types and not values.
// expected() has no general body, so a column for further settings needs its own specialization
// before it links.
template <const Settings &S>
struct Column {
    static constexpr const Settings &settings = S;
    using TheShell = Shell<FakeWorld, S>;
    static Expected expected();
};

template <>
Expected Column<kParticleSettings>::expected() {
    // The spot-light fields are filled with zeros here and never read, because spotLight is false.
    // The interval is the float 0.005f widened to double.
    return {"To start/stop simulation press 'p'\nTo restart simulation press 'r'",
            SbVec3f(0, -8, 25), false, SbVec3f(0, 0, 0), SbVec3f(0, 0, -1), 0, 0,
            0.004999999888241291, 0.05f};
}

template <>
Expected Column<kRainSettings>::expected() {
    return {"To start/stop simulation press 'p'\nTo reset rain drops press 'r'\n",
            SbVec3f(0, -100, 50), true, SbVec3f(100, -50, 50), SbVec3f(-100, 50, -50), 0.1f, 0.7f,
            0.019999999552965164, 0.02f};
}

template <class C>
class ShellTest : public ::testing::Test {
protected:
    using TheShell = typename C::TheShell;
    static constexpr int kWorldTag = 7;

    // Seen right after start-up: every test's tear-down unschedules the timer.
    static inline bool scheduledAtStart = false;

    // The shell's state is static and outlives each test, so it is built only once, even if the
    // suite is set up again. The world's step and reset counts therefore carry over from test to
    // test, and most tests compare against counts taken at their start.
    static void SetUpTestSuite() {
        if (TheShell::root) return;
        TheShell::buildRoot(kWorldTag);
        scheduledAtStart = TheShell::timer->isScheduled();
    }
    // A test may end with the timer running. Unscheduling it here lets the next one start paused,
    // which the tests that press P first rely on.
    void TearDown() override { TheShell::timer->unschedule(); }

    static FakeWorld &world() { return *TheShell::world; }
    static bool running() { return TheShell::timer->isScheduled(); }

    static bool deliver(SoKeyboardEvent::Key key, SoButtonEvent::State state) {
        return deliverKey(TheShell::root, key, state);
    }
    static bool press(SoKeyboardEvent::Key key) { return deliver(key, SoButtonEvent::DOWN); }
    // The tests count one step for each call, although two intervals go by. The assertion comes
    // first because a paused shell would make the wait pointless; when it fails it leaves tick()
    // only, not the calling test.
    static void tick() {
        ASSERT_TRUE(running());
        letTwoIntervalsPass(TheShell::timer);
    }
};

using Columns = ::testing::Types<Column<kParticleSettings>, Column<kRainSettings>>;
// Each TYPED_TEST below runs once per column. Fixture members need the TestFixture:: prefix there,
// because the base class depends on the column.
TYPED_TEST_SUITE(ShellTest, Columns);

TYPED_TEST(ShellTest, RootHoldsKeysCameraLightAndWorldInOrder) {
    using TheShell = typename TestFixture::TheShell;
    const Expected e = TypeParam::expected();
    SoSeparator *root = TheShell::root;
    // Coin nodes start with no references, so a count of 1 means the shell holds the root exactly
    // once.
    EXPECT_EQ(root->getRefCount(), 1);
    ASSERT_EQ(root->getNumChildren(), 4);
    EXPECT_TRUE(root->getChild(0)->isOfType(SoEventCallback::getClassTypeId()));

    ASSERT_TRUE(root->getChild(1)->isOfType(SoPerspectiveCamera::getClassTypeId()));
    auto *camera = static_cast<SoPerspectiveCamera *>(root->getChild(1));
    EXPECT_EQ(camera->position.getValue(), e.cameraPosition);
    SbVec3f viewDirection;
    // A Coin camera looks along -z before its orientation is applied, so rotating that vector
    // gives the real view direction. For the rain camera at (0, -100, 50) it must be about (0,
    // 0.894, -0.447), towards the origin.
    camera->orientation.getValue().multVec(SbVec3f(0, 0, -1), viewDirection);
    SbVec3f towardOrigin = -e.cameraPosition;
    towardOrigin.normalize();
    // equals() takes its tolerance as a squared distance, so 1e-6 lets the two unit vectors lie
    // 0.001 apart.
    EXPECT_TRUE(viewDirection.equals(towardOrigin, 1e-6f));

    SoNode *light = root->getChild(2);
    if (e.spotLight) {
        // Compares the exact type, where isOfType would also accept a subclass. It must be fatal,
        // as the cast below relies on it.
        ASSERT_EQ(light->getTypeId(), SoSpotLight::getClassTypeId());
        auto *spot = static_cast<SoSpotLight *>(light);
        EXPECT_EQ(spot->location.getValue(), e.lightLocation);
        EXPECT_EQ(spot->direction.getValue(), e.lightDirection);
        EXPECT_EQ(spot->intensity.getValue(), 1.0f);
        EXPECT_EQ(spot->dropOffRate.getValue(), e.lightDropOffRate);
        EXPECT_EQ(spot->cutOffAngle.getValue(), e.lightCutOffAngle);
        EXPECT_EQ(spot->color.getValue(), SbColor(1, 1, 1));
    } else {
        ASSERT_EQ(light->getTypeId(), SoDirectionalLight::getClassTypeId());
        auto *directional = static_cast<SoDirectionalLight *>(light);
        EXPECT_EQ(directional->direction.getValue(), e.lightDirection);
        EXPECT_EQ(directional->intensity.getValue(), 1.0f);
        EXPECT_EQ(directional->color.getValue(), SbColor(1, 1, 1));
    }

    EXPECT_EQ(root->getChild(3), TestFixture::world().scene);
    EXPECT_EQ(TestFixture::world().scene->getRefCount(), 1);
    EXPECT_EQ(TestFixture::world().tag, TestFixture::kWorldTag);
}

TYPED_TEST(ShellTest, TimerStartsPausedAtTheWidenedFloatInterval) {
    using TheShell = typename TestFixture::TheShell;
    const Expected e = TypeParam::expected();
    // Exact on purpose: an interval set from the double 0.005 would differ from 0.005f widened by
    // about 1e-10 and fail.
    EXPECT_EQ(TheShell::timer->getInterval().getValue(), e.intervalSeconds);
    EXPECT_FALSE(TestFixture::scheduledAtStart);
    // The count covers the shell's whole life, so this test has to run before those that tick.
    EXPECT_EQ(TestFixture::world().steps, 0);
}

TYPED_TEST(ShellTest, HelpLinesByteForByte) {
    testing::internal::CaptureStdout();
    printHelp(TypeParam::settings);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(TypeParam::expected().help));
}

TYPED_TEST(ShellTest, OnlyPressesOfRAndPAreHandled) {
    struct Case {
        SoKeyboardEvent::Key key;
        SoButtonEvent::State state;
        bool handled;
    };
    // The rows run in order on one shell and the state carries over: the first P starts the timer,
    // the second pauses it, and all later rows find it paused.
    const Case cases[] = {
        {SoKeyboardEvent::R, SoButtonEvent::DOWN, true},
        {SoKeyboardEvent::P, SoButtonEvent::DOWN, true},
        {SoKeyboardEvent::P, SoButtonEvent::DOWN, true},  // back to paused
        {SoKeyboardEvent::R, SoButtonEvent::UP, false},
        {SoKeyboardEvent::P, SoButtonEvent::UP, false},
        {SoKeyboardEvent::E, SoButtonEvent::UP, false},
        {SoKeyboardEvent::A, SoButtonEvent::DOWN, false},
        {SoKeyboardEvent::Q, SoButtonEvent::DOWN, false},
        {SoKeyboardEvent::S, SoButtonEvent::DOWN, false},
        {SoKeyboardEvent::SPACE, SoButtonEvent::DOWN, false},
        {SoKeyboardEvent::ESCAPE, SoButtonEvent::DOWN, false},
        {SoKeyboardEvent::HOME, SoButtonEvent::DOWN, false},
        {SoKeyboardEvent::LEFT_ARROW, SoButtonEvent::DOWN, false},
        {SoKeyboardEvent::PAD_ENTER, SoButtonEvent::DOWN, false},
        {SoKeyboardEvent::LEFT_SHIFT, SoButtonEvent::DOWN, false},
    };
    FakeWorld &world = TestFixture::world();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " state " << c.state);
        const bool wasRunning = TestFixture::running();
        const int resets = world.resets;
        EXPECT_EQ(TestFixture::deliver(c.key, c.state), c.handled);
        const bool resetExpected = c.handled && c.key == SoKeyboardEvent::R;
        const bool toggleExpected = c.handled && c.key == SoKeyboardEvent::P;
        EXPECT_EQ(world.resets, resets + (resetExpected ? 1 : 0));
        // The inequality works as an exclusive or. A handled P flips the state, so paused (false
        // != true) becomes running; any other row must leave it as it was.
        EXPECT_EQ(TestFixture::running(), wasRunning != toggleExpected);
    }
    EXPECT_EQ(world.steps, 0);
}

TYPED_TEST(ShellTest, PPPRunsPausesRunsAndEachExpiryStepsOnce) {
    using TheShell = typename TestFixture::TheShell;
    FakeWorld &world = TestFixture::world();
    const Expected e = TypeParam::expected();
    const int steps = world.steps;
    const int resets = world.resets;

    const SbTime beforePress = SbTime::getTimeOfDay();
    EXPECT_TRUE(TestFixture::press(SoKeyboardEvent::P));
    EXPECT_TRUE(TestFixture::running());
    // The base time is the moment the schedule counts from. The two checks below pin it between
    // the clock readings before and after the press.
    const SbTime beat = TheShell::timer->getBaseTime();
    EXPECT_GE(beat, beforePress);
    EXPECT_LE(beat, SbTime::getTimeOfDay());
    for (int i = 1; i <= 3; ++i) {
        TestFixture::tick();
        EXPECT_EQ(world.steps, steps + i);
        // Expiries keep to the beat of the press however late one ran, so the
        // rate does not drift. (Times of day as doubles resolve 0.24 us.)
        const double beats = (TheShell::timer->getTriggerTime() - beat).getValue() / e.intervalSeconds;
        // A whole number of intervals since the press, within a thousandth of one: a trigger 0.06
        // s after the beat is 3 rain intervals. For the shorter interval that allows 5 us, well
        // above the clock's resolution.
        EXPECT_NEAR(beats, std::round(beats), 1e-3);
    }
    EXPECT_EQ(world.lastStep, e.timeStep);

    EXPECT_TRUE(TestFixture::press(SoKeyboardEvent::P));
    EXPECT_FALSE(TestFixture::running());
    // Intervals pass while paused: nothing may fire.
    letTwoIntervalsPass(TheShell::timer);
    EXPECT_EQ(world.steps, steps + 3);
    EXPECT_EQ(world.resets, resets);

    // Running again, queued once: a sensor queued twice would step twice.
    EXPECT_TRUE(TestFixture::press(SoKeyboardEvent::P));
    EXPECT_TRUE(TestFixture::running());
    TestFixture::tick();
    EXPECT_EQ(world.steps, steps + 4);
}

TYPED_TEST(ShellTest, RResetsAndKeepsPausedOrRunning) {
    FakeWorld &world = TestFixture::world();
    const int resets = world.resets;

    EXPECT_TRUE(TestFixture::press(SoKeyboardEvent::R));
    EXPECT_EQ(world.resets, resets + 1);
    EXPECT_FALSE(TestFixture::running());

    EXPECT_TRUE(TestFixture::press(SoKeyboardEvent::P));
    TestFixture::tick();
    EXPECT_TRUE(TestFixture::press(SoKeyboardEvent::R));
    EXPECT_EQ(world.resets, resets + 2);
    EXPECT_TRUE(TestFixture::running());
    // Counted from inside reset() itself, so the check below does not depend on how many steps
    // came before the key.
    const int stepsAtReset = world.stepsAtLastReset;
    TestFixture::tick();
    EXPECT_EQ(world.steps, stepsAtReset + 1);
}

// Each EXPECT_EXIT statement runs in a child process, so the exit and the P press leave this
// process's shell untouched. The first case quits while paused, the second while running.
TYPED_TEST(ShellTest, EEndsTheProcessWithStatusZero) {
    EXPECT_EXIT(TestFixture::press(SoKeyboardEvent::E), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            TestFixture::press(SoKeyboardEvent::P);
            TestFixture::press(SoKeyboardEvent::E);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
