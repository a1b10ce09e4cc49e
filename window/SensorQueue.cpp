#include "window/SensorQueue.h"

#include <Inventor/SoDB.h>
#include <Inventor/sensors/SoSensorManager.h>
#include <QTimer>

#include <cmath>
#include <dlfcn.h>

namespace {

QTimer *timerQueue = nullptr;    // the next timer sensor is due
QTimer *idle = nullptr;          // the event loop has nothing else to do
QTimer *delayTimeout = nullptr;  // delay sensors waited too long for idleness
SbTime armedFor;                 // due time timerQueue was armed for
long wakeUps = 0;

// SoQt keeps its three timers in static members, allocates them on the first
// run of its own driver (which SoQt may start directly, after drive()) and
// arms them again at each of their expiries. Each is stopped and cut off from
// SoQt's handlers as soon as it is there.
QTimer **soQtTimers[3];
QTimer *silenced[3];

// False when SoQt is loaded but its timers are not where they were looked
// for; without SoQt there is nothing to silence.
bool findSoQtTimers() {
    const char *names[] = {"_ZN5SoQtP15timerqueuetimerE", "_ZN5SoQtP9idletimerE",
                           "_ZN5SoQtP17delaytimeouttimerE"};
    const bool soQtLoaded = dlsym(RTLD_DEFAULT, "_ZN4SoQt8mainLoopEv") != nullptr;
    for (int i = 0; i < 3; ++i) {
        soQtTimers[i] = static_cast<QTimer **>(dlsym(RTLD_DEFAULT, names[i]));
        if (soQtLoaded && !soQtTimers[i])
            return false;
    }
    return true;
}

void silenceSoQtTimers() {
    for (int i = 0; i < 3; ++i) {
        QTimer *timer = soQtTimers[i] ? *soQtTimers[i] : nullptr;
        if (timer && timer != silenced[i]) {
            timer->stop();
            QObject::disconnect(timer, nullptr, nullptr, nullptr);
            silenced[i] = timer;
        }
    }
}

void queueChanged(void *) {
    silenceSoQtTimers();
    SoSensorManager *sensors = SoDB::getSensorManager();
    SbTime due;
    if (sensors->isTimerSensorPending(due)) {
        if (!timerQueue->isActive() || due != armedFor) {
            armedFor = due;
            timerQueue->start(SensorQueue::millisecondsUntil(due, SbTime::getTimeOfDay()));
        }
    } else if (timerQueue->isActive()) {
        timerQueue->stop();
    }
    if (sensors->isDelaySensorPending()) {
        if (!idle->isActive())
            idle->start(0);
        const SbTime timeout = SoDB::getDelaySensorTimeout();
        if (!delayTimeout->isActive() && timeout != SbTime::zero())
            delayTimeout->start(int(timeout.getMsecValue()));
    } else {
        idle->stop();
        delayTimeout->stop();
    }
}

QTimer *singleShot(Qt::TimerType type, void (*run)()) {
    QTimer *timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(type);
    QObject::connect(timer, &QTimer::timeout, run);
    return timer;
}

}  // namespace

int SensorQueue::millisecondsUntil(const SbTime &due, const SbTime &now) {
    const double milliseconds = (due - now).getValue() * 1e3;
    constexpr double kDay = 86400e3;
    if (!(milliseconds > 0.0))
        return 0;
    return milliseconds < kDay ? int(std::ceil(milliseconds)) : int(kDay);
}

long SensorQueue::timerWakeUps() { return wakeUps; }

bool SensorQueue::drive() {
    if (timerQueue)
        return true;
    if (!findSoQtTimers())
        return false;
    // A precise timer: Qt lets a coarse one of more than 20 ms fire up to 5 %
    // early, which would bring the early wake-ups back.
    timerQueue = singleShot(Qt::PreciseTimer, [] {
        ++wakeUps;
        SoDB::getSensorManager()->processTimerQueue();
        queueChanged(nullptr);
    });
    idle = singleShot(Qt::CoarseTimer, [] {
        SoDB::getSensorManager()->processTimerQueue();
        SoDB::getSensorManager()->processDelayQueue(TRUE);
        queueChanged(nullptr);
    });
    delayTimeout = singleShot(Qt::CoarseTimer, [] {
        SoDB::getSensorManager()->processTimerQueue();
        SoDB::getSensorManager()->processDelayQueue(FALSE);
        queueChanged(nullptr);
    });
    SoDB::getSensorManager()->setChangedCallback(queueChanged, nullptr);
    queueChanged(nullptr);  // whatever is queued already
    return true;
}
