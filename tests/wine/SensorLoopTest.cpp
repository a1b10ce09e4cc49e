// The Windows backend's loop (window/win/SensorLoop.h) on a clock of the
// test's own: each wait returns at once, having moved the clock on by its
// length and by what a round of the loop costs. A timer sensor's expiry then
// takes one wake-up; a wait woken before the due time (cut to whole
// milliseconds, say) goes round again and again until it is due. A redraw
// runs in the next round, with no wait before it.
//
// Coin reads the time from QueryPerformanceCounter, calibrated against
// time() at its first read. Linked with --wrap for both import pointers and
// with the pinned clock (time() at 1000 s, where a double resolves far below
// 100 ns), every read of the counter here and in Coin is of counter below.

#include "tests/support/PinnedClock.h"
#include "window/win/SensorLoop.h"

#include <Inventor/SbTime.h>
#include <Inventor/SoDB.h>
#include <Inventor/sensors/SoIdleSensor.h>
#include <Inventor/sensors/SoTimerSensor.h>
#include <gtest/gtest.h>

namespace {

constexpr long long kFrequency = 10000000;  // counts a second: 100 ns each
constexpr long long kRoundCost = 10;         // 1 us: a round of the loop
long long counter = kFrequency + 3217;       // a second in, off the millisecond grid
long long countsPerRead = 0;                 // how far each read moves the clock on

const PinnedClock calibration(1000);

struct TestLoop {
    int expiriesWanted = 0;
    int expiries = 0;
    long wakeUps = 0;
    bool stalled = false;  // asked to wait for a message that never comes
    long wakeUpsAllowed = 1L << 20;  // then the loop ends, spinning or not

    bool dispatch() { return expiries < expiriesWanted && !stalled && wakeUps < wakeUpsAllowed; }
    void wait(const SensorLoop::Wait &wait) {
        if (expiries == expiriesWanted) return;  // the loop ends here
        stalled = wait.untilMessage;
        ++wakeUps;
        counter += wait.ticks + kRoundCost;
    }
};

void countExpiry(void *loop, SoSensor *) { ++static_cast<TestLoop *>(loop)->expiries; }

// The particles' beat and the waves'.
class SensorLoopTimer : public ::testing::TestWithParam<double> {};

TEST_P(SensorLoopTimer, EachExpiryTakesOneWakeUp) {
    constexpr int kExpiries = 200;
    // Coin's own timer sensor for its realTime field (12 a second) would wake
    // the loop as well.
    const SbTime realTimeInterval = SoDB::getRealTimeInterval();
    SoDB::setRealTimeInterval(SbTime::zero());
    TestLoop loop;
    loop.expiriesWanted = kExpiries;
    SoTimerSensor timer(countExpiry, &loop);
    timer.setInterval(SbTime(GetParam()));
    const SbTime start = SbTime::getTimeOfDay();
    timer.setBaseTime(start);
    timer.schedule();
    SensorLoop::run(loop);
    timer.unschedule();
    SoDB::setRealTimeInterval(realTimeInterval);

    ASSERT_FALSE(loop.stalled) << "the loop waited for a message with a timer sensor scheduled";
    ASSERT_EQ(loop.expiries, kExpiries) << "after " << loop.wakeUps << " wake-ups";
    EXPECT_EQ(loop.wakeUps, kExpiries) << "wake-ups for " << kExpiries << " expiries";
    // And none was late: the clock stands where the last expiry was due.
    EXPECT_NEAR((SbTime::getTimeOfDay() - start).getValue(), kExpiries * GetParam(), 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Beats, SensorLoopTimer, ::testing::Values(0.005, 0.02));

// A redraw (a delay sensor) runs in the round it was scheduled before,
// with no wait: when no message waits the loop is idle, and an idle-only
// sensor runs too. Without the timeout only idleness can run it. A delay
// queue served as not idle would leave it waiting, and Coin would then
// schedule its timeout sensor from now, which a clock that stood still
// would keep due for ever: here each read moves the clock on.
TEST(SensorLoopRedraw, AnIdleOnlySensorRunsInTheNextRound) {
    const SbTime realTimeInterval = SoDB::getRealTimeInterval();
    const SbTime timeout = SoDB::getDelaySensorTimeout();
    SoDB::setRealTimeInterval(SbTime::zero());
    SoDB::setDelaySensorTimeout(SbTime::zero());
    countsPerRead = 1;
    TestLoop loop;
    loop.expiriesWanted = 1;
    loop.wakeUpsAllowed = 1000;
    SoIdleSensor redraw(countExpiry, &loop);
    redraw.schedule();
    SensorLoop::run(loop);
    if (redraw.isScheduled()) redraw.unschedule();
    countsPerRead = 0;
    SoDB::setDelaySensorTimeout(timeout);
    SoDB::setRealTimeInterval(realTimeInterval);

    EXPECT_EQ(loop.expiries, 1) << "after " << loop.wakeUps << " wake-ups";
    EXPECT_EQ(loop.wakeUps, 0);
}

}  // namespace

// QueryPerformanceCounter and QueryPerformanceFrequency, as Coin and the loop
// call them: through their import pointers (BOOL WINAPI f(LARGE_INTEGER *),
// a 64-bit count).
extern "C" {
int testCounter(long long *count) {
    *count = counter;
    counter += countsPerRead;
    return 1;
}
int testFrequency(long long *frequency) {
    *frequency = kFrequency;
    return 1;
}
int (*__wrap___imp_QueryPerformanceCounter)(long long *) = testCounter;
int (*__wrap___imp_QueryPerformanceFrequency)(long long *) = testFrequency;
}
