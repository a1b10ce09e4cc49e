/*
 * Tries OpenGL on a display by using it: picks a visual, creates a context, makes it current on a
 * small window that is never mapped, then releases what it made and returns a string literal
 * naming the step that failed, or null. X errors are swallowed process-wide from entry to return,
 * so success is judged by what the calls give back.
 */
#include "window/qt/GlProbe.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

namespace {

int ignoreError(Display *, XErrorEvent *) { return 0; }

// Xlib's default handler ends the process on the first error (a refused
// context is one); this one lets each step's result tell.
class IgnoredXErrors {
public:
    explicit IgnoredXErrors(Display *display) : display(display), previous(XSetErrorHandler(ignoreError)) {}
    // X errors arrive asynchronously, so those of requests still queued, the cleanup's among them,
    // are drawn in before the previous handler is restored.
    ~IgnoredXErrors() {
        XSync(display, False);
        XSetErrorHandler(previous);
    }
    IgnoredXErrors(const IgnoredXErrors &) = delete;
    IgnoredXErrors &operator=(const IgnoredXErrors &) = delete;

private:
    Display *display;
    int (*previous)(Display *, XErrorEvent *);
};

}  // namespace

const char *glUnusableBecause(Display *display) {
    IgnoredXErrors ignored(display);
    const int screen = DefaultScreen(display);
    // The first two are flags without values; the 1 asks for at least one depth bit, and GLX
    // prefers the deepest buffer on offer.
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, 1, None};
    XVisualInfo *visual = glXChooseVisual(display, screen, attributes);
    if (!visual) return "the display offers no OpenGL visual with RGBA colour, double buffering and a depth buffer";
    const char *fault = nullptr;
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    XSync(display, False);
    if (!context) {
        fault = "the display refuses an OpenGL context (indirect rendering refused, or no OpenGL driver for it)";
    } else {
        XSetWindowAttributes windowAttributes{};
        windowAttributes.colormap = XCreateColormap(display, RootWindow(display, screen), visual->visual, AllocNone);
        const Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, 8, 8, 0, visual->depth,
                                            InputOutput, visual->visual, CWColormap, &windowAttributes);
        const bool current = glXMakeCurrent(display, window, context);
        XSync(display, False);
        if (!current || !glXGetCurrentContext())
            fault = "an OpenGL context of the display cannot be made current on a window";
        // A context still current would only be marked for destruction, so it is released first.
        glXMakeCurrent(display, None, nullptr);
        glXDestroyContext(display, context);
        XDestroyWindow(display, window);
        XFreeColormap(display, windowAttributes.colormap);
    }
    XFree(visual);
    return fault;
}
