// The programs' sensor driver is the one in charge, as they start it: after
// WindowSystem::init, with a timer sensor running in the main loop, the
// window layer says its own driver is in force, the event loop wakes about
// once per expiry (a busy wait before each tick, as SoQt's driver does,
// wakes it hundreds of times), and none of SoQt's three timers fires. SoQt
// makes those timers on its own in the loop's first round in some releases
// and not at all in others: whichever it does, a timer SoQt made must never
// fire, and one it did not make cannot.

#include "window/WindowSystem.h"

#include <Inventor/SbTime.h>
#include <Inventor/sensors/SoTimerSensor.h>
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <dlfcn.h>
#include <ostream>

void PrintTo(SensorDriver driver, std::ostream *out) {
    const char *names[] = {"none", "windowLayer", "binding"};
    *out << names[int(driver)];
}

namespace {

constexpr int kExpiries = 200;                // a second of the particles' beat
constexpr int kDeadlineMilliseconds = 60000;  // for the whole run, on a loaded machine

// SoQt's timers, looked up here on their own so that the test sees SoQt as
// it is, whatever the driver believes. A SoQt without a symbol has no such
// timer to fire.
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
    int expiries = 0;
};

void tick(void *data, SoSensor *) {
    Counted *run = static_cast<Counted *>(data);
    if (++run->expiries >= kExpiries) QCoreApplication::quit();
}

TEST(SensorDriver, TheWindowLayersDriverRunsTheLoopWithoutBusyWaitingAndSoQtsTimersNeverFire) {
    static char name[] = "sensor_driver_test";
    TopLevelWindow *window = WindowSystem::init(name);
    ASSERT_NE(window, nullptr) << "no window system on DISPLAY " << qgetenv("DISPLAY").constData();
    for (SoQtTimer &t : soQtTimers) t.timer = static_cast<QTimer **>(dlsym(RTLD_DEFAULT, t.name));
    EXPECT_EQ(WindowSystem::sensorDriver(), SensorDriver::windowLayer)
        << "SoQt's own driver is in charge (stderr says why)";

    TimerWatch watch;
    QCoreApplication::instance()->installEventFilter(&watch);
    // Every time the event loop returns from a wait: what a busy wait costs,
    // whoever's timer it is.
    long wakeUps = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] { ++wakeUps; });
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

    ASSERT_GE(run.expiries, kExpiries) << "the timer stopped firing";
    // One wake-up per expiry, some for the window system's own events; a
    // wait cut to whole milliseconds re-arms at 0 ms until the tick is due.
    EXPECT_LE(wakeUps, 3L * run.expiries + 100) << "over " << run.expiries << " expiries of a 5 ms timer";
    std::printf("%ld wake-ups of the event loop over %d expiries of a 5 ms timer\n", wakeUps, run.expiries);
    for (const SoQtTimer &t : soQtTimers) {
        if (!t.timer || !*t.timer) {
            std::printf("%s: %s\n", t.name, t.timer ? "not made by this SoQt" : "not in this SoQt");
            continue;
        }
        EXPECT_EQ(t.fired, 0) << t.name << " fired, over " << run.expiries << " expiries of a 5 ms timer";
        EXPECT_FALSE((*t.timer)->isActive()) << t.name << " is still running";
    }
}

}  // namespace
