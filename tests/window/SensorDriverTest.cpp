// The programs' sensor driver is the one in charge, as they start it: after
// WindowSystem::init, with a timer sensor running in the main loop, the
// window layer says its own driver is in force, and SoQt's three timers,
// which SoQt makes on its own in the loop's first round (a queued call of its
// driver, after the window layer's has taken over), never fire. Where the driver misses SoQt's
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
    QTimer *watched = nullptr;
    long fired = 0;  // expiries that reached it running, to emit its timeout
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

// On one of SoQt's timers: its filters run after the application's, the
// driver's among them, so an expiry is counted only if it still finds the
// timer running (a stopped QTimer ignores an expiry already on its way).
class ExpiryCounter : public QObject {
public:
    explicit ExpiryCounter(SoQtTimer *t) : t(t) {}
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Timer && t->watched->isActive()) ++t->fired;
        return false;
    }

private:
    SoQtTimer *t;
};

// Sees every event of the application, and each of SoQt's timers as soon as
// SoQt has made it.
class TimerWatch : public QObject {
public:
    bool eventFilter(QObject *, QEvent *) override {
        for (SoQtTimer &t : soQtTimers)
            if (t.timer && *t.timer && !t.watched) {
                t.watched = *t.timer;
                t.watched->installEventFilter(new ExpiryCounter(&t));
            }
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

    TimerWatch watch;
    QCoreApplication::instance()->installEventFilter(&watch);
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
    QCoreApplication::instance()->removeEventFilter(&watch);

    ASSERT_TRUE(soQtHasMadeItsTimers()) << "SoQt made no timers within a minute: nothing here to see them silenced";
    ASSERT_GE(run.expiries, kExpiries) << "the timer stopped firing";
    for (const SoQtTimer &t : soQtTimers) {
        EXPECT_EQ(t.fired, 0) << t.name << " fired, over " << run.expiries << " expiries of a 5 ms timer";
        EXPECT_FALSE((*t.timer)->isActive()) << t.name << " is still running";
    }
}

}  // namespace
