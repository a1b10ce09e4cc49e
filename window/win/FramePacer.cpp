#include "window/win/FramePacer.h"

// Where Windows gives no rate (0 or 1 stand for "the hardware's default";
// Wine reports that on X): 60 Hz, what nearly every display shows at least.
constexpr double kUnknownRefreshHz = 60.0;

// The refresh rate of the monitor the window is on; 0 without a window:
// then frames are not paced.
static double refreshHz(HWND window) {
    if (!window) return 0.0;
    MONITORINFOEXW monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
        return kUnknownRefreshHz;
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsW(monitor.szDevice, ENUM_CURRENT_SETTINGS, &mode)) return kUnknownRefreshHz;
    return mode.dmDisplayFrequency > 1 ? double(mode.dmDisplayFrequency) : kUnknownRefreshHz;
}

FramePacer::FramePacer(SoSensorCB *drawLater, void *data) : later(drawLater, data), lastStart(0.0) {}

void FramePacer::drawAt(const SbTime &time) {
    if (later.isScheduled()) later.unschedule();
    later.setTime(time);
    later.schedule();
}

bool FramePacer::frameMayStart(HWND drawingArea) {
    const double hz = refreshHz(drawingArea);
    if (hz <= 0.0) return true;
    const SbTime now = SbTime::getTimeOfDay();
    const SbTime period(1.0 / hz);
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
