// The Windows backend's loop (window/win/SensorLoop.h) on a clock of the
// test's own: each wait returns at once, having moved the clock on by its
// length and by what a round of the loop costs. A timer sensor's expiry then
// takes one wake-up; a wait woken before the due time (cut to whole
// milliseconds, say) goes round again and again until it is due.
//
// Coin reads the time from QueryPerformanceCounter, calibrated against
// time() at its first read. Linked with --wrap for both import pointers and
// with the pinned clock (time() at 1000 s, where a double resolves far below
// 100 ns), every read of the counter here and in Coin is of counter below.

#include "tests/support/PinnedClock.h"
#include "window/win/SensorLoop.h"

#include <Inventor/SbTime.h>
#include <Inventor/SoDB.h>
#include <Inventor/sensors/SoTimerSensor.h>
#include <gtest/gtest.h>

namespace {

constexpr long long kFrequency = 10000000;  // counts a second: 100 ns each
constexpr long long kRoundCost = 10;         // 1 us: a round of the loop
long long counter = kFrequency + 3217;       // a second in, off the millisecond grid

const PinnedClock calibration(1000);

struct TestLoop {
    int expiriesWanted = 0;
    int expiries = 0;
    long wakeUps = 0;
    bool stalled = false;  // asked to wait for a message that never comes

    bool dispatch() { return expiries < expiriesWanted && !stalled; }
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

}  // namespace

// QueryPerformanceCounter and QueryPerformanceFrequency, as Coin and the loop
// call them: through their import pointers (BOOL WINAPI f(LARGE_INTEGER *),
// a 64-bit count).
extern "C" {
int testCounter(long long *count) {
    *count = counter;
    return 1;
}
int testFrequency(long long *frequency) {
    *frequency = kFrequency;
    return 1;
}
int (*__wrap___imp_QueryPerformanceCounter)(long long *) = testCounter;
int (*__wrap___imp_QueryPerformanceFrequency)(long long *) = testFrequency;
}
