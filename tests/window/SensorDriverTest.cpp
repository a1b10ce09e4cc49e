// The programs' sensor driver is the one in charge, as they start it: after
// WindowSystem::init, with a timer sensor running in the main loop, the
// window layer says its own driver is in force, and SoQt's three timers,
// which SoQt makes in the loop on its own (its signal thread asks for a run
// of its driver when it starts), never fire. Where the driver misses SoQt's
// timers, SoQt's busy wait runs instead or beside it: some 200 wake-ups per
// tick of a 5 ms timer, and the ticks still come.

#include "window/WindowSystem.h"

#include <Inventor/SbTime.h>
#include <Inventor/sensors/SoTimerSensor.h>
#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <ostream>

void PrintTo(SensorDriver driver, std::ostream *out) {
    const char *names[] = {"none", "windowLayer", "binding"};
    *out << names[int(driver)];
}

namespace {

constexpr int kExpiries = 100;             // counted once SoQt has made its timers
constexpr int kDeadlineMilliseconds = 60000;  // for the whole run, on a loaded machine

// SoQt 1.6.0's timers, looked up here on their own so that the test sees
// SoQt as it is, whatever the driver believes.
struct SoQtTimer {
    const char *name;
    QTimer **timer = nullptr;
    long fired = 0;  // timer events delivered to it
};
SoQtTimer soQtTimers[] = {
    {"_ZN5SoQtP15timerqueuetimerE"},
    {"_ZN5SoQtP9idletimerE"},
    {"_ZN5SoQtP17delaytimeouttimerE"},
};

bool soQtHasMadeItsTimers() {
    for (const SoQtTimer &t : soQtTimers)
        if (!t.timer || !*t.timer) return false;
    return true;
}

// Sees every event of the application before its receiver does.
class TimerEventCounter : public QObject {
public:
    bool eventFilter(QObject *receiver, QEvent *event) override {
        if (event->type() == QEvent::Timer)
            for (SoQtTimer &t : soQtTimers)
                if (t.timer && receiver == *t.timer) ++t.fired;
        return false;
    }
};

struct Counted {
    int expiries = 0;  // since SoQt made its timers
};

void tick(void *data, SoSensor *) {
    Counted *run = static_cast<Counted *>(data);
    if (soQtHasMadeItsTimers() && ++run->expiries >= kExpiries) QCoreApplication::quit();
}

TEST(SensorDriver, TheWindowLayersDriverRunsTheLoopAndSoQtsTimersNeverFire) {
    static char name[] = "sensor_driver_test";
    TopLevelWindow *window = WindowSystem::init(name);
    ASSERT_NE(window, nullptr) << "no window system on DISPLAY " << qgetenv("DISPLAY").constData();
    for (SoQtTimer &t : soQtTimers) {
        t.timer = static_cast<QTimer **>(dlsym(RTLD_DEFAULT, t.name));
        ASSERT_NE(t.timer, nullptr) << t.name << " is not in this SoQt";
    }
    EXPECT_EQ(WindowSystem::sensorDriver(), SensorDriver::windowLayer)
        << "SoQt's own driver is in charge (stderr says why)";

    TimerEventCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    Counted run;
    SoTimerSensor timer(tick, &run);
    timer.setInterval(SbTime(0.005));  // the particles' beat
    timer.setBaseTime(SbTime::getTimeOfDay());
    timer.schedule();
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::quit(); });
    deadline.start(kDeadlineMilliseconds);
    WindowSystem::mainLoop();
    timer.unschedule();
    QCoreApplication::instance()->removeEventFilter(&counter);

    ASSERT_TRUE(soQtHasMadeItsTimers()) << "SoQt made no timers within a minute: nothing here to see them silenced";
    ASSERT_GE(run.expiries, kExpiries) << "the timer stopped firing";
    for (const SoQtTimer &t : soQtTimers) {
        EXPECT_EQ(t.fired, 0) << t.name << " fired, over " << run.expiries << " expiries of a 5 ms timer";
        EXPECT_FALSE((*t.timer)->isActive()) << t.name << " is still running";
    }
}

}  // namespace
