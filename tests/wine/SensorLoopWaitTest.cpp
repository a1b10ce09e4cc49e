// The wait the Windows backend's loop asks for (window/win/SensorLoop.h)
// when a timer sensor is due: in 100 ns ticks, rounded up. A wait cut short
// wakes the loop before the sensor is due, to find nothing to do; a wait of
// 0 while the sensor is still ahead spins the loop until it is due. The
// time is passed in, so nothing here reads a clock or calls Windows: the
// file builds and runs on Linux as it is.

#include "window/win/SensorLoop.h"

#include <Inventor/SbTime.h>
#include <Inventor/SoDB.h>
#include <Inventor/sensors/SoAlarmSensor.h>
#include <gtest/gtest.h>

#include <iomanip>
#include <ostream>

namespace {

constexpr double kTick = 1e-7;  // seconds
// Where the loop stands: a clock's reading some way into a run, at which a
// double still resolves far below a tick.
const SbTime kNow(1000.0 + 3217 * kTick);

struct DueCase {
    const char *name;
    double ahead;     // ticks from now to the sensor's due time
    long long ticks;  // the wait
};

void PrintTo(const DueCase &c, std::ostream *out) { *out << std::setprecision(12) << c.ahead << " ticks ahead"; }

class SensorLoopWait : public ::testing::TestWithParam<DueCase> {};

void nothing(void *, SoSensor *) {}

TEST_P(SensorLoopWait, RoundsUpToWholeTicks) {
    // Coin's own timer sensor for its realTime field would be due first.
    const SbTime realTimeInterval = SoDB::getRealTimeInterval();
    SoDB::setRealTimeInterval(SbTime::zero());
    SoAlarmSensor alarm(nothing, nullptr);
    alarm.setTime(kNow + SbTime(GetParam().ahead * kTick));
    alarm.schedule();
    const SensorLoop::Wait wait = SensorLoop::next(kNow);
    alarm.unschedule();
    SoDB::setRealTimeInterval(realTimeInterval);

    EXPECT_TRUE(wait.timerPending);
    EXPECT_FALSE(wait.untilMessage) << "a timer sensor is scheduled";
    EXPECT_EQ(wait.ticks, GetParam().ticks);
}

// Each at least a thousandth of a tick from a whole one, far beyond what
// the double arithmetic of times near 1000 s can move.
INSTANTIATE_TEST_SUITE_P(
    Due, SensorLoopWait,
    ::testing::Values(DueCase{"ThirdOfATick", 0.3, 1}, DueCase{"ThousandthOfATick", 0.001, 1},
                      DueCase{"JustUnderATick", 0.999, 1}, DueCase{"JustOverATick", 1.001, 2},
                      DueCase{"JustOverThreeTicks", 3.001, 4},
                      DueCase{"JustOverTheParticlesBeat", 50000.001, 50001},
                      DueCase{"JustUnderTheParticlesBeat", 49999.999, 50000}, DueCase{"DueNow", 0.0, 0},
                      DueCase{"Overdue", -5.0, 0}, DueCase{"TwoHoursAhead", 7.2e10, 36000000000}),
    [](const ::testing::TestParamInfo<DueCase> &info) { return info.param.name; });

}  // namespace
