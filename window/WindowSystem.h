#pragma once
// The window system as the shell sees it: start it, show a window, run the
// event loop. No type of the window system shows through this header.

struct TopLevelWindow;  // defined by each backend

// Who runs Coin's sensor queues (timer sensors, redraws) in the event loop,
// read back after init, as GLFW's platform query, so that a test can tell
// which one is in force.
enum class SensorDriver {
    none,         // init has not started a window system
    windowLayer,  // the window layer's own: one wake-up per timer expiry
    binding,      // the binding's own, as it comes
};

class WindowSystem {
public:
    // Starts the window system and returns its top-level window, or null when
    // no window can be opened here (no display, or a display without OpenGL).
    // In the null case nothing has been written to stdout, and to stderr
    // nothing either, but one line saying why where a working display offers
    // OpenGL that the viewer cannot use (a refused or missing driver). Where
    // the window layer's sensor driver is wanted (unless a benchmark asked
    // for the binding's: window/BindingViewer.h) and cannot take over, init
    // says why in one line on stderr and leaves the binding's in charge.
    static TopLevelWindow *init(const char *appName);
    static void show(TopLevelWindow *window);
    // Returns when the window system ends its event loop, e.g. when the window
    // manager closes the window.
    static void mainLoop();

    // The sensor driver in force.
    static SensorDriver sensorDriver();
};
