#pragma once
// Drives a shell's root and timer without a window: a key as the viewer would
// hand it to the scene, and the timer queue as the event loop would run it.
// The shell tests use both; the live-rate harness delivers its keys so.

#include <Inventor/SbTime.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoDB.h>
#include <Inventor/actions/SoHandleEventAction.h>
#include <Inventor/events/SoKeyboardEvent.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/sensors/SoSensorManager.h>
#include <Inventor/sensors/SoTimerSensor.h>

// Returns whether the scene marked the event handled.
inline bool deliverKey(SoNode *root, SoKeyboardEvent::Key key, SoButtonEvent::State state) {
    SoKeyboardEvent event;
    event.setKey(key);
    event.setState(state);
    event.setTime(SbTime::getTimeOfDay());
    SoHandleEventAction action(SbViewportRegion(440, 360));
    action.setEvent(&event);
    action.apply(root);
    return action.isHandled();
}

// Lets two intervals pass and runs Coin's timer queue. Expiries that came too
// late are dropped, so a sensor queued once fires once.
inline void letTwoIntervalsPass(const SoTimerSensor *timer) {
    const SbTime due = SbTime::getTimeOfDay() + 2.0 * timer->getInterval().getValue();
    while (SbTime::getTimeOfDay() < due) SbTime::sleep(1);
    SoDB::getSensorManager()->processTimerQueue();
}
