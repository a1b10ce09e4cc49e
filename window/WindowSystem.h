#pragma once
// The window system as the shell sees it: start it, show a window, run the
// event loop. Each backend (SoQt on Linux, SoWin on Windows) defines
// TopLevelWindow privately; no toolkit type shows through this header.

struct TopLevelWindow;

class WindowSystem {
public:
    // Starts the window system and returns its top-level window, or null when
    // no window can be opened here (no display, or a display without OpenGL).
    // In the null case nothing has been written to stdout or stderr. The
    // binding's window class name is the backend's own business.
    static TopLevelWindow *init(const char *appName);
    static void show(TopLevelWindow *window);
    // Returns when the window system ends its event loop, e.g. when the window
    // manager closes the window.
    static void mainLoop();
};
