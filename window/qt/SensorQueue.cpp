#include "window/qt/SensorQueue.h"

#include <Inventor/SbTime.h>
#include <Inventor/SoDB.h>
#include <Inventor/sensors/SoSensorManager.h>
#include <QSocketNotifier>
#include <QTimer>

#include <cmath>
#include <cstdint>
#include <dlfcn.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

int timerFd = -1;                // expires when the next timer sensor is due
QSocketNotifier *timerFdReadable = nullptr;
QTimer *idle = nullptr;          // the event loop has nothing else to do
QTimer *delayTimeout = nullptr;  // delay sensors waited too long for idleness
bool armed = false;
SbTime armedFor;  // due time the timerfd was armed for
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

// Coin's times are gettimeofday's, CLOCK_REALTIME in microseconds. The
// expiry is put at the next whole microsecond, so that Coin, reading the
// clock when woken, finds the sensor due.
void arm(const SbTime &due) {
    itimerspec at{};
    const double microseconds = std::ceil(due.getValue() * 1e6);
    at.it_value.tv_sec = static_cast<time_t>(microseconds / 1e6);
    at.it_value.tv_nsec = static_cast<long>((microseconds - at.it_value.tv_sec * 1e6) * 1e3);
    if (at.it_value.tv_sec <= 0 && at.it_value.tv_nsec <= 0)
        at.it_value.tv_nsec = 1;  // zero would disarm: long past is at once
    timerfd_settime(timerFd, TFD_TIMER_ABSTIME, &at, nullptr);
}

void disarm() {
    const itimerspec never{};
    timerfd_settime(timerFd, 0, &never, nullptr);
}

void queueChanged(void *) {
    silenceSoQtTimers();
    SoSensorManager *sensors = SoDB::getSensorManager();
    SbTime due;
    if (sensors->isTimerSensorPending(due)) {
        if (!armed || due != armedFor) {
            arm(due);
            armed = true;
            armedFor = due;
        }
    } else if (armed) {
        disarm();
        armed = false;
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

void timerQueueDue() {
    uint64_t expiries;
    if (read(timerFd, &expiries, sizeof expiries) != sizeof expiries)
        return;  // woken for nothing (re-armed meanwhile)
    ++wakeUps;
    armed = false;
    SoDB::getSensorManager()->processTimerQueue();
    queueChanged(nullptr);
}

QTimer *singleShot(void (*run)()) {
    QTimer *timer = new QTimer;
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, run);
    return timer;
}

}  // namespace

long SensorQueue::timerWakeUps() { return wakeUps; }

bool SensorQueue::drive() {
    if (timerFd >= 0)
        return true;
    if (!findSoQtTimers())
        return false;
    timerFd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timerFd < 0)
        return false;
    timerFdReadable = new QSocketNotifier(timerFd, QSocketNotifier::Read);
    QObject::connect(timerFdReadable, &QSocketNotifier::activated, timerQueueDue);
    idle = singleShot([] {
        SoDB::getSensorManager()->processTimerQueue();
        SoDB::getSensorManager()->processDelayQueue(TRUE);
        queueChanged(nullptr);
    });
    delayTimeout = singleShot([] {
        SoDB::getSensorManager()->processTimerQueue();
        SoDB::getSensorManager()->processDelayQueue(FALSE);
        queueChanged(nullptr);
    });
    SoDB::getSensorManager()->setChangedCallback(queueChanged, nullptr);
    queueChanged(nullptr);  // whatever is queued already
    return true;
}
