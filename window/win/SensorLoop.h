#pragma once
// The Windows backend's event loop as far as Coin's sensor queues go, apart
// from the Win32 calls (window/win/WindowSystem.cpp makes them), so that a
// test can run it on a clock of its own. Each round: the messages waiting,
// then Coin's timer queue and, while redraws wait, its delay queue, then a
// wait until the next timer sensor is due or a message comes. The wait is
// rounded up to Windows' 100 ns: a loop woken before the due time finds
// nothing to do and goes round again at once, and one whose wait was cut to
// whole milliseconds (as SetTimer's and SoWin's are) would spin through the
// last fraction of a millisecond before every tick.

#include <Inventor/SbTime.h>
#include <Inventor/SoDB.h>
#include <Inventor/sensors/SoSensorManager.h>

#include <algorithm>
#include <cmath>

namespace SensorLoop {

struct Wait {
    bool timerPending = false;  // a timer sensor is scheduled
    bool untilMessage = true;   // nothing is due: only a message ends the wait
    long long ticks = 0;        // else its length, 100 ns units (0 while redraws wait)
};

inline void serve() {
    SoSensorManager *sensors = SoDB::getSensorManager();
    sensors->processTimerQueue();
    if (sensors->isDelaySensorPending()) sensors->processDelayQueue(TRUE);
}

inline Wait next(const SbTime &now) {
    SoSensorManager *sensors = SoDB::getSensorManager();
    Wait wait;
    SbTime due;
    wait.timerPending = sensors->isTimerSensorPending(due);
    if (sensors->isDelaySensorPending()) {
        wait.untilMessage = false;
    } else if (wait.timerPending) {
        // Kept in range before the conversion (a clock set back or forward):
        // the loop comes round again either way.
        const double seconds = std::clamp((due - now).getValue(), 0.0, 3600.0);
        wait.untilMessage = false;
        wait.ticks = static_cast<long long>(std::ceil(seconds * 1e7));
    }
    return wait;
}

// Loop: bool dispatch() runs the messages waiting, false once the loop is to
// end; void wait(const Wait &) returns after the wait or at a message.
template <class Loop>
void run(Loop &loop) {
    while (loop.dispatch()) {
        serve();
        loop.wait(next(SbTime::getTimeOfDay()));
    }
}

}  // namespace SensorLoop
