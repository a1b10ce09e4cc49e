/*
 * Snapshots Coin's timer and delay queues so that an event loop can choose its wait, and hands the
 * serving of each queue to Coin's sensor manager.
 */
#include "window/SensorSchedule.h"

#include <Inventor/SoDB.h>
#include <Inventor/sensors/SoSensorManager.h>

#include <algorithm>

// The longest wait handed to a backend, in seconds.
constexpr double kLongestWait = 3600.0;

SensorSchedule SensorSchedule::current() {
    SoSensorManager *sensors = SoDB::getSensorManager();
    SensorSchedule schedule;
    schedule.timerPending = sensors->isTimerSensorPending(schedule.timerDue);
    schedule.redrawsWait = redrawsPending();
    // Stays zero when no delay sensor is scheduled, so read it only with redrawsWait.
    if (schedule.redrawsWait) schedule.redrawTimeout = SoDB::getDelaySensorTimeout();
    return schedule;
}

double SensorSchedule::secondsToTimer(const SbTime &now) const {
    // Due in 5 ms gives 0.005, overdue gives 0, two hours off gives 3600.
    return std::clamp((timerDue - now).getValue(), 0.0, kLongestWait);
}

bool SensorSchedule::redrawsPending() { return SoDB::getSensorManager()->isDelaySensorPending(); }

void SensorSchedule::serveTimerQueue() { SoDB::getSensorManager()->processTimerQueue(); }

void SensorSchedule::serveDelayQueue(bool idle) { SoDB::getSensorManager()->processDelayQueue(idle ? TRUE : FALSE); }
