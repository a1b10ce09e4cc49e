#include "window/qt/SensorQueue.h"

#include "window/SensorSchedule.h"

#include <Inventor/SbTime.h>
#include <Inventor/SoDB.h>
#include <Inventor/sensors/SoSensorManager.h>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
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
// run of its own driver, which SoQt 1.6.0 starts by itself after drive() (a
// queued call, in the event loop's first round; 1.6.3 does not), and arms
// them again at each of their expiries: left alone, they would busy-wait beside this driver. So
// every event of the application passes a filter that stops them and cuts
// them off from SoQt's handlers before the first event after SoQt made them;
// by then none can have expired, and an expiry already queued finds its timer
// stopped and is ignored. Their mangled names, as SoQt 1.6.0 exports them
// (window/qt/CMakeLists.txt reads them from here for its configure check):
struct SoQtTimer {
    const char *symbol;
    const char *name;
};
constexpr SoQtTimer kSoQtTimers[] = {
    {"_ZN5SoQtP15timerqueuetimerE", "SoQtP::timerqueuetimer"},
    {"_ZN5SoQtP9idletimerE", "SoQtP::idletimer"},
    {"_ZN5SoQtP17delaytimeouttimerE", "SoQtP::delaytimeouttimer"},
};
QTimer **soQtTimers[3];
QTimer *silenced[3];
bool soQtLoaded = false;

char failure[320];  // why drive() left SoQt in charge

// False, with the failure written, when SoQt is loaded but one of its timers
// is not where it was looked for; without SoQt there is nothing to silence.
bool findSoQtTimers() {
    soQtLoaded = dlsym(RTLD_DEFAULT, "_ZN4SoQt8mainLoopEv") != nullptr;
    for (int i = 0; i < 3; ++i) {
        soQtTimers[i] = static_cast<QTimer **>(dlsym(RTLD_DEFAULT, kSoQtTimers[i].symbol));
        if (soQtLoaded && !soQtTimers[i]) {
            std::snprintf(failure, sizeof failure,
                          "SoQt's timer %s (%s) is not in this SoQt (known in SoQt 1.6.0), so SoQt's own "
                          "driver runs Coin's timers: it busy-waits before every tick",
                          kSoQtTimers[i].name, kSoQtTimers[i].symbol);
            return false;
        }
    }
    return true;
}

// Stopped again whenever found running: SoQt can still run its driver
// itself, as it does once at the start.
void silenceSoQtTimers() {
    for (int i = 0; i < 3; ++i) {
        QTimer *timer = soQtTimers[i] ? *soQtTimers[i] : nullptr;
        if (!timer)
            continue;
        if (timer != silenced[i]) {
            QObject::disconnect(timer, nullptr, nullptr, nullptr);
            silenced[i] = timer;
        }
        if (timer->isActive())
            timer->stop();
    }
}

class SoQtTimerSilencer : public QObject {
public:
    bool eventFilter(QObject *, QEvent *) override {
        silenceSoQtTimers();
        return false;
    }
};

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

// Arms the three waits for what the queues have due next (SensorSchedule).
void queueChanged(void *) {
    const SensorSchedule schedule = SensorSchedule::current();
    if (schedule.timerPending) {
        if (!armed || schedule.timerDue != armedFor) {
            arm(schedule.timerDue);
            armed = true;
            armedFor = schedule.timerDue;
        }
    } else if (armed) {
        disarm();
        armed = false;
    }
    if (schedule.redrawsWait) {
        if (!idle->isActive())
            idle->start(0);
        if (!delayTimeout->isActive() && schedule.redrawTimeout != SbTime::zero())
            delayTimeout->start(int(schedule.redrawTimeout.getMsecValue()));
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
    SensorSchedule::serveTimerQueue();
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

const char *SensorQueue::drive() {
    if (timerFd >= 0)
        return nullptr;
    if (!findSoQtTimers())
        return failure;
    timerFd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timerFd < 0) {
        std::snprintf(failure, sizeof failure, "no timerfd (%s), so SoQt drives Coin's timers itself",
                      std::strerror(errno));
        return failure;
    }
    timerFdReadable = new QSocketNotifier(timerFd, QSocketNotifier::Read);
    QObject::connect(timerFdReadable, &QSocketNotifier::activated, timerQueueDue);
    idle = singleShot([] {
        SensorSchedule::serveTimerQueue();
        SensorSchedule::serveDelayQueue(true);
        queueChanged(nullptr);
    });
    delayTimeout = singleShot([] {
        SensorSchedule::serveTimerQueue();
        SensorSchedule::serveDelayQueue(false);
        queueChanged(nullptr);
    });
    if (soQtLoaded)
        QCoreApplication::instance()->installEventFilter(new SoQtTimerSilencer);
    SoDB::getSensorManager()->setChangedCallback(queueChanged, nullptr);
    queueChanged(nullptr);  // whatever is queued already
    return nullptr;
}
