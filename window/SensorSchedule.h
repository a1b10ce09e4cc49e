#pragma once
// What Coin's sensor queues have due next, and their serving: the part of
// an event loop's round that both backends share. Each backend only waits,
// as GLFW's waitEventsTimeout does, in the terms of its own system (Qt: a
// timerfd armed for the timer sensor's due time, a zero timer for idleness
// and a timer for the delay sensors' timeout; Windows: a message wait in
// 100 ns ticks), then serves the queues here. Coin alone: no window system.

#include <Inventor/SbTime.h>

class SensorSchedule {
public:
    // The queues as they stand now.
    static SensorSchedule current();

    // Seconds from now until the timer sensor is due, kept within [0, an
    // hour] before any conversion: a clock set back or forward puts the due
    // time anywhere, and a loop that wakes too soon comes round again.
    double secondsToTimer(const SbTime &now) const;

    // Whether delay sensors (redraws) are scheduled: all a loop round needs
    // to know before serving them.
    static bool redrawsPending();

    // The timer sensors due by now.
    static void serveTimerQueue();
    // The delay sensors (redraws): idle, the loop has nothing else to do;
    // else their timeout has passed, and idle-only sensors wait on.
    static void serveDelayQueue(bool idle);

    bool timerPending = false;              // a timer sensor is scheduled,
    SbTime timerDue = SbTime::zero();       // the first due then, on Coin's clock
    bool redrawsWait = false;               // delay sensors are scheduled
    SbTime redrawTimeout = SbTime::zero();  // they wait for idleness this long at most; zero: for ever
};
