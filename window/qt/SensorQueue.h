#pragma once
// Coin's sensor queues driven from Qt's event loop, in place of SoQt's own
// driver. SoQt arms its timer with the time to the next timer sensor cut to
// whole milliseconds, so it wakes before the sensor is due and then re-arms
// at 0 ms, again and again, until it is: a busy wait of up to a millisecond
// before each expiry, the loop woken over and over for every tick. This
// driver wakes once per expiry, at its due time to the microsecond (a
// timerfd on the clock Coin's times come from), and re-arms only when the
// queue's next due time has changed. The delay queue is run, as by SoQt,
// when the event loop is idle or the delay sensors' timeout has passed.
// What is due next and the serving are shared with the Windows backend
// (window/SensorSchedule.h); the waits are this file's.
//
// SoQt offers no way to take its driver over: its timers are private static
// members of SoQtP, found here by their mangled names. Measured on SoQt 1.6.0
// (Debian 12), which makes them in the event loop's first round after this
// driver has taken over, and 1.6.3 (Debian 13), which exports them but makes
// them no more once another driver is in charge; window/qt/CMakeLists.txt
// warns at configure time when the SoQt found lacks them.

namespace SensorQueue {

// Takes over from SoQt's driver; call after SoQt::init. Null once in charge
// (then again at every call); else SoQt's driver is left in charge, and the
// answer is one line saying why (SoQt's timers not found, no timerfd).
const char *drive();

// How many times the timer queue was woken, since drive().
long timerWakeUps();

}  // namespace SensorQueue
