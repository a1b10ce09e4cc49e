// The sensor-queue driver on a real Qt event loop: timer sensors fire once
// per expiry with one wake-up each, not a busy wait before each; delay
// sensors run when the loop is idle. Waits have generous deadlines and no
// verdict depends on how fast the machine is.

#include <Inventor/SbTime.h>
#include <Inventor/SoDB.h>
#include <Inventor/sensors/SoAlarmSensor.h>
#include <Inventor/sensors/SoIdleSensor.h>
#include <Inventor/sensors/SoOneShotSensor.h>
#include <Inventor/sensors/SoTimerSensor.h>
#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <ostream>

#include "window/qt/SensorQueue.h"

namespace {

constexpr double kDeadlineSeconds = 60.0;  // for a whole run, on a loaded machine

void count(void *counter, SoSensor *) { ++*static_cast<int *>(counter); }

class DrivenLoop : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "window_test";
        static char *argv[] = {name, nullptr};
        app = new QCoreApplication(argc, argv);
        ASSERT_EQ(SensorQueue::drive(), nullptr);
    }
    // Runs the event loop until done() holds or the deadline passes.
    template <class Done>
    static void runUntil(Done done) {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (done()) app->quit();
        });
        poll.start(1);
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [] { app->quit(); });
        deadline.start(int(kDeadlineSeconds * 1000));
        app->exec();
    }
    // Without the timeout only idleness can run a delay sensor; an
    // idle-only one runs only where the delay queue is served as idle.
    template <class Sensor>
    static int runsWhenIdle() {
        const SbTime timeout = SoDB::getDelaySensorTimeout();
        SoDB::setDelaySensorTimeout(SbTime::zero());
        int runs = 0;
        Sensor redraw(count, &runs);
        redraw.schedule();
        runUntil([&] { return runs > 0; });
        if (redraw.isScheduled()) redraw.unschedule();
        SoDB::setDelaySensorTimeout(timeout);
        return runs;
    }
    static inline QCoreApplication *app = nullptr;
};

TEST_F(DrivenLoop, EachExpiryOfAFastTimerTakesOneWakeUp) {
    constexpr int kExpiries = 100;
    int expiries = 0;
    SoTimerSensor timer(count, &expiries);
    timer.setInterval(SbTime(0.005));  // the particles' beat
    timer.setBaseTime(SbTime::getTimeOfDay());
    const long wakeUpsBefore = SensorQueue::timerWakeUps();
    timer.schedule();
    runUntil([&] { return expiries >= kExpiries; });
    timer.unschedule();
    ASSERT_GE(expiries, kExpiries) << "the timer stopped firing";
    // A wake-up before the due time finds nothing to do, and a driver that
    // wakes early re-arms until the sensor is due: hundreds of wake-ups per
    // expiry when it cuts the wait to whole milliseconds.
    const long wakeUps = SensorQueue::timerWakeUps() - wakeUpsBefore;
    EXPECT_LE(wakeUps, 2L * expiries + 2) << expiries << " expiries";
}

// A timer sensor that comes due earlier than the one the driver is armed for
// must re-arm it: else it waits for the later one. The later one is far
// beyond the deadline, and Coin's own timer for SoDB's realTime field (which
// would run the whole queue a few times a second) is off meanwhile, so only
// the re-arm can make the earlier one fire.
struct Earlier {
    const char *name;
    bool rescheduleTheArmedOne;  // else another sensor is scheduled earlier
};

void PrintTo(const Earlier &earlier, std::ostream *out) { *out << earlier.name; }

class EarlierSensor : public DrivenLoop, public ::testing::WithParamInterface<Earlier> {};

TEST_P(EarlierSensor, FiresAtItsOwnTimeNotTheOneArmedBefore) {
    const SbTime realTimeInterval = SoDB::getRealTimeInterval();
    SoDB::setRealTimeInterval(SbTime::zero());
    const SbTime late = SbTime::getTimeOfDay() + SbTime(10 * kDeadlineSeconds);
    int lateRuns = 0;
    int earlyRuns = 0;
    SoAlarmSensor armed(count, &lateRuns);
    SoAlarmSensor keeper(count, &lateRuns);  // keeps the queue from emptying
    SoAlarmSensor early(count, &earlyRuns);
    armed.setTime(late);
    armed.schedule();
    keeper.setTime(late + SbTime(1.0));
    keeper.schedule();
    SoAlarmSensor *moved = &early;
    if (GetParam().rescheduleTheArmedOne) {
        armed.unschedule();
        armed.setFunction(count);
        armed.setData(&earlyRuns);
        moved = &armed;
    }
    moved->setTimeFromNow(SbTime(0.02));
    moved->schedule();
    runUntil([&] { return earlyRuns > 0; });
    EXPECT_EQ(earlyRuns, 1) << "not fired within " << kDeadlineSeconds << " s";
    EXPECT_EQ(lateRuns, 0);
    for (SoAlarmSensor *sensor : {&armed, &keeper, &early})
        if (sensor->isScheduled()) sensor->unschedule();
    SoDB::setRealTimeInterval(realTimeInterval);
}

INSTANTIATE_TEST_SUITE_P(RescheduledOrAnother, EarlierSensor,
                         ::testing::Values(Earlier{"anotherSensorScheduledEarlier", false},
                                           Earlier{"theArmedSensorRescheduledEarlier", true}),
                         [](const ::testing::TestParamInfo<Earlier> &info) { return info.param.name; });

TEST_F(DrivenLoop, DelaySensorsRunWhenTheLoopIsIdle) { EXPECT_EQ(runsWhenIdle<SoOneShotSensor>(), 1); }

TEST_F(DrivenLoop, IdleOnlySensorsRunWhenTheLoopIsIdle) { EXPECT_EQ(runsWhenIdle<SoIdleSensor>(), 1); }

}  // namespace
