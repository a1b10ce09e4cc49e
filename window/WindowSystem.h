#pragma once
// The window system as the shell sees it: start it, show a window, run the
// event loop. No type of the window system shows through this header.

struct TopLevelWindow;  // defined by each backend

class WindowSystem {
public:
    // Starts the window system and returns its top-level window, or null when
    // no window can be opened here (no display, or a display without OpenGL).
    // In the null case nothing has been written to stdout or stderr.
    static TopLevelWindow *init(const char *appName);
    static void show(TopLevelWindow *window);
    // Returns when the window system ends its event loop, e.g. when the window
    // manager closes the window.
    static void mainLoop();
};
