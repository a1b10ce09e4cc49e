#pragma once
// Once swaps no longer wait for the display (SwapControl.h), the viewer would
// draw a frame for every change of the scene: 200 a second for the particles,
// most of which no screen shows. The pacer lets at most one frame start per
// refresh period of the screen the drawing area is on. Each backend finds
// that screen's refresh rate; the pacing is the same for all.
//
// A frame asked for too soon is drawn when its time comes. When more requests
// follow while it waits, the scene is changing steadily (the world's ticks),
// and the frame is drawn at the first request after its time instead, that
// is right after a tick: a frame that starts just after a tick may last up
// to two timer intervals before the timer loses an expiry, one that starts
// anywhere only one. Should no request come, an alarm draws it a period late.
//
// Frames are paced by what they cost as well: a frame may start no sooner
// than two of the last frame's costs after the last one started, so that
// drawing takes at most half the time. A renderer slower than a step (frames
// dearer than a timer interval: software GL on a small board) then draws
// less often while the world keeps its beat: a frame started just after a
// tick makes the next expiry late by less than its cost, and the timer is
// served before the next frame starts. Without it the loop would draw
// frame after frame, and the timer, late by more than an interval each
// time, would drop expiries: the world in slow motion.

#include <Inventor/SbTime.h>
#include <Inventor/sensors/SoAlarmSensor.h>

class FramePacer {
public:
    // drawLater runs (with data) when a frame held back is to be drawn.
    FramePacer(SoSensorCB *drawLater, void *data);

    // True when a frame may start now; otherwise makes sure drawLater runs
    // in time, and returns false. refreshHz is the screen's rate; at 0 or
    // below (unknown) frames are not paced.
    bool frameMayStart(double refreshHz);

    // What the frame let through last cost, drawing and swap.
    void frameDrawn(const SbTime &cost);

private:
    void drawAt(const SbTime &time);

    SoAlarmSensor later;
    SbTime lastStart;      // of the last frame let through, on the frame grid
    SbTime lastCost;       // of the last frame drawn
    int heldRequests = 0;  // since then
};
