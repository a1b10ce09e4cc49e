// What Coin's sensor queues have due next and their serving
// (window/SensorSchedule.h), as both backends' loops read and serve them:
// sensors scheduled at known times, long past or far ahead of the clock,
// so that nothing waits and no verdict depends on the machine's speed.

#include "window/SensorSchedule.h"

#include <Inventor/SbTime.h>
#include <Inventor/SoDB.h>
#include <Inventor/sensors/SoAlarmSensor.h>
#include <Inventor/sensors/SoIdleSensor.h>
#include <Inventor/sensors/SoOneShotSensor.h>
#include <gtest/gtest.h>

#include <ostream>

namespace {

// Coin's own timer sensor for its realTime field would be in the timer
// queue, and the delay sensors' timeout is SoDB's: each test sets its own.
class SensorScheduleTest : public ::testing::Test {
protected:
    void SetUp() override {
        realTimeInterval = SoDB::getRealTimeInterval();
        delayTimeout = SoDB::getDelaySensorTimeout();
        SoDB::setRealTimeInterval(SbTime::zero());
    }
    void TearDown() override {
        SoDB::setRealTimeInterval(realTimeInterval);
        SoDB::setDelaySensorTimeout(delayTimeout);
    }

private:
    SbTime realTimeInterval;
    SbTime delayTimeout;
};

void count(void *runs, SoSensor *) { ++*static_cast<int *>(runs); }

TEST_F(SensorScheduleTest, TheFirstTimerSensorsDueTime) {
    const SensorSchedule empty = SensorSchedule::current();
    EXPECT_FALSE(empty.timerPending);
    EXPECT_FALSE(empty.redrawsWait);

    // Scheduled later first, so that the queue's order is not the schedule's.
    const SbTime now = SbTime::getTimeOfDay();
    SoAlarmSensor later(count, nullptr), sooner(count, nullptr);
    later.setTime(now + SbTime(7200.0));
    later.schedule();
    sooner.setTime(now + SbTime(3600.0));
    sooner.schedule();
    const SensorSchedule both = SensorSchedule::current();
    sooner.unschedule();
    const SensorSchedule afterSooner = SensorSchedule::current();
    later.unschedule();

    EXPECT_TRUE(both.timerPending);
    EXPECT_EQ(both.timerDue, sooner.getTime());
    EXPECT_FALSE(both.redrawsWait) << "only timer sensors are scheduled";
    EXPECT_TRUE(afterSooner.timerPending);
    EXPECT_EQ(afterSooner.timerDue, later.getTime());
}

// Redraws wait, with SoDB's timeout or, at zero, for idleness alone. (With
// a timeout Coin puts a timer sensor of its own for it in the timer queue.)
class SensorScheduleRedraws : public SensorScheduleTest, public ::testing::WithParamInterface<double> {};

TEST_P(SensorScheduleRedraws, WaitWithTheDelaySensorsTimeout) {
    SoDB::setDelaySensorTimeout(SbTime(GetParam()));
    SoOneShotSensor redraw(count, nullptr);
    redraw.schedule();
    const SensorSchedule schedule = SensorSchedule::current();
    redraw.unschedule();
    EXPECT_TRUE(schedule.redrawsWait);
    EXPECT_EQ(schedule.redrawTimeout, SbTime(GetParam()));
    EXPECT_FALSE(SensorSchedule::current().redrawsWait) << "none scheduled";
}

INSTANTIATE_TEST_SUITE_P(Timeouts, SensorScheduleRedraws, ::testing::Values(0.25, 0.0));

// The wait before the timer sensor, from a clock that stands where it
// should or has been set back or forward under the loop.
struct WaitCase {
    const char *name;
    double ahead;    // seconds from now to the due time
    double seconds;  // the wait
};

void PrintTo(const WaitCase &c, std::ostream *out) { *out << c.ahead << " s ahead"; }

class SensorScheduleWait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(SensorScheduleWait, KeptWithinNoneAndAnHour) {
    const SbTime now(1000.0);
    SensorSchedule schedule;
    schedule.timerPending = true;
    schedule.timerDue = now + SbTime(GetParam().ahead);
    EXPECT_NEAR(schedule.secondsToTimer(now), GetParam().seconds, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, SensorScheduleWait,
    ::testing::Values(WaitCase{"TheParticlesBeat", 0.005, 0.005}, WaitCase{"DueNow", 0.0, 0.0},
                      WaitCase{"OverdueAfterAClockSetForward", -5.0, 0.0},
                      WaitCase{"JustUnderAnHour", 3599.5, 3599.5},
                      WaitCase{"ADayAheadAfterAClockSetBack", 86400.0, 3600.0}),
    [](const ::testing::TestParamInfo<WaitCase> &info) { return info.param.name; });

// Each way of serving, against one sensor of each kind: a timer sensor due
// (long past), one not due (far ahead), a delay sensor and an idle-only
// one.
struct Serving {
    const char *name;
    void (*serve)();
    bool dueTimerRuns;
    bool delaySensorRuns;
    bool idleSensorRuns;
};

void PrintTo(const Serving &serving, std::ostream *out) { *out << serving.name; }

class SensorScheduleServing : public SensorScheduleTest, public ::testing::WithParamInterface<Serving> {};

TEST_P(SensorScheduleServing, RunsWhatIsDueOfItsQueueAlone) {
    // Without a timeout Coin puts no timer sensor of its own in the timer
    // queue to serve the delay queue, however slowly this test runs.
    SoDB::setDelaySensorTimeout(SbTime::zero());
    int dueRuns = 0, aheadRuns = 0, delayRuns = 0, idleRuns = 0;
    const SbTime now = SbTime::getTimeOfDay();
    SoAlarmSensor due(count, &dueRuns), ahead(count, &aheadRuns);
    due.setTime(now - SbTime(3600.0));
    due.schedule();
    ahead.setTime(now + SbTime(3600.0));
    ahead.schedule();
    SoOneShotSensor delay(count, &delayRuns);
    delay.schedule();
    SoIdleSensor idle(count, &idleRuns);
    idle.schedule();

    GetParam().serve();
    for (SoSensor *sensor : {static_cast<SoSensor *>(&due), static_cast<SoSensor *>(&ahead),
                             static_cast<SoSensor *>(&delay), static_cast<SoSensor *>(&idle)})
        if (sensor->isScheduled()) sensor->unschedule();
    // A serving that left the idle-only sensor waiting had Coin schedule its
    // own timeout sensor, due at once: run out on the empty queue here, it
    // leaves the next test nothing queued.
    SensorSchedule::serveTimerQueue();

    EXPECT_EQ(dueRuns, GetParam().dueTimerRuns ? 1 : 0) << "the timer sensor due";
    EXPECT_EQ(aheadRuns, 0) << "the timer sensor an hour ahead";
    EXPECT_EQ(delayRuns, GetParam().delaySensorRuns ? 1 : 0) << "the delay sensor";
    EXPECT_EQ(idleRuns, GetParam().idleSensorRuns ? 1 : 0) << "the idle-only sensor";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SensorScheduleServing,
    ::testing::Values(Serving{"TimerQueue", SensorSchedule::serveTimerQueue, true, false, false},
                      Serving{"DelayQueueWhenIdle", [] { SensorSchedule::serveDelayQueue(true); }, false, true, true},
                      Serving{"DelayQueueAtItsTimeout", [] { SensorSchedule::serveDelayQueue(false); }, false, true,
                              false}),
    [](const ::testing::TestParamInfo<Serving> &info) { return info.param.name; });

}  // namespace
