#include "window/FramePacer.h"

#include <algorithm>

// The share of the loop's time a frame may take is one in this many.
constexpr double kCostSpacing = 2.0;

FramePacer::FramePacer(SoSensorCB *drawLater, void *data)
    : later(drawLater, data), lastStart(0.0), lastCost(0.0) {}

void FramePacer::frameDrawn(const SbTime &cost) { lastCost = cost; }

void FramePacer::drawAt(const SbTime &time) {
    if (later.isScheduled()) later.unschedule();
    later.setTime(time);
    later.schedule();
}

bool FramePacer::frameMayStart(double hz) {
    const double refresh = hz > 0.0 ? 1.0 / hz : 0.0;
    const double spacing = std::max(refresh, kCostSpacing * lastCost.getValue());
    if (spacing <= 0.0) return true;
    const SbTime now = SbTime::getTimeOfDay();
    const SbTime period(spacing);
    const SbTime due = lastStart + period;
    // (A clock set back leaves lastStart ahead of now: not held then.)
    if (now < due && now >= lastStart) {
        ++heldRequests;
        if (heldRequests == 1) drawAt(due);
        if (heldRequests == 2) drawAt(due + period);
        return false;
    }
    heldRequests = 0;
    if (later.isScheduled()) later.unschedule();
    // While frames keep coming they stay on the grid of refresh periods,
    // whichever request lets them through; after a pause, or a clock set
    // back, the grid restarts.
    lastStart = now >= due && now - due < period ? due : now;
    return true;
}
