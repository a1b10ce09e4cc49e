#pragma once
// Coin's sensor queues driven from Qt's event loop, in place of SoQt's own
// driver. SoQt arms its timer with the time to the next timer sensor cut to
// whole milliseconds, so it wakes before the sensor is due and then re-arms
// at 0 ms, again and again, until it is: a busy wait of up to a millisecond
// before each expiry, some 200 wake-ups per tick of a 5 ms timer (measured
// 45,000 a second for the particles). This driver rounds the wait up, so it
// wakes once per expiry, at most a millisecond late; it re-arms only when the
// queue's next due time has changed. The delay queue is run, as by SoQt, when
// the event loop is idle or the delay sensors' timeout has passed.

#include <Inventor/SbTime.h>

namespace SensorQueue {

// Takes over from SoQt's driver; call after SoQt::init. False, and SoQt's
// driver left in charge, where SoQt's timers cannot be found.
bool drive();

// The wait, in whole milliseconds, for a timer sensor due at the given time:
// rounded up, 0 for a time passed, and at most a day.
int millisecondsUntil(const SbTime &due, const SbTime &now);

// How many times the timer queue was woken, since drive().
long timerWakeUps();

}  // namespace SensorQueue
