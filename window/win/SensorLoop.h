#pragma once
// The Windows backend's event loop as far as Coin's sensor queues go, apart
// from the Win32 calls (window/win/WindowSystem.cpp makes them), so that a
// test can run it on a clock of its own. Each round: the messages waiting,
// then Coin's timer queue and, while redraws wait, its delay queue, then a
// wait until the next timer sensor is due or a message comes. What is due
// and the serving are shared with the Qt backend (window/SensorSchedule.h);
// this loop turns them into its wait. The wait is rounded up to Windows'
// 100 ns: a loop woken before the due time finds nothing to do and goes
// round again at once, and one whose wait was cut to whole milliseconds (as
// SetTimer's and SoWin's are) would spin through the last fraction of a
// millisecond before every tick.

#include "window/SensorSchedule.h"

#include <Inventor/SbTime.h>

#include <cmath>

namespace SensorLoop {

struct Wait {
    bool timerPending = false;  // a timer sensor is scheduled
    bool untilMessage = true;   // nothing is due: only a message ends the wait
    long long ticks = 0;        // else its length, 100 ns units (0 while redraws wait)
};

inline void serve() {
    SensorSchedule::serveTimerQueue();
    if (SensorSchedule::redrawsPending()) SensorSchedule::serveDelayQueue(true);
}

inline Wait next(const SbTime &now) {
    const SensorSchedule schedule = SensorSchedule::current();
    Wait wait;
    wait.timerPending = schedule.timerPending;
    if (schedule.redrawsWait) {
        wait.untilMessage = false;
    } else if (wait.timerPending) {
        wait.untilMessage = false;
        wait.ticks = static_cast<long long>(std::ceil(schedule.secondsToTimer(now) * 1e7));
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
