#pragma once
// Inside the Qt backend only: ends the event loop when another client
// destroys the program's top-level X window (XDestroyWindow, as `xdotool
// windowclose` does). Qt takes no notice of it: the program would run on
// with no window, drawing into a drawable that is gone, busy at one core or
// more. Ended so, it leaves as from a window closed by its window manager.

using XWindowId = unsigned long;

class DestroyedWindowWatch {
public:
    // From now on, for the window of this X id.
    static void watch(XWindowId window);
};
