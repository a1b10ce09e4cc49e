#include "window/WindowSystem.h"

#include "window/TopLevelWindow.h"

#include <Inventor/Qt/SoQt.h>
#include <QFileInfo>
#include <QWidget>
// After Qt: Xlib's macros (None, Bool, Status) clash with Qt's names.
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// SoQt aborts the process when there is no display, and Qt, libxcb and Coin
// write to stderr on the way. So the display is tried before Qt starts, with
// stderr silenced for the moment of trying.
static bool displayHasGlx() {
    fflush(stdout);
    fflush(stderr);
    const int savedStderr = dup(2);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) {
        dup2(devNull, 2);
        close(devNull);
    }
    bool usable = false;
    if (Display *display = XOpenDisplay(nullptr)) {
        int errorBase = 0;
        int eventBase = 0;
        usable = glXQueryExtension(display, &errorBase, &eventBase);
        XCloseDisplay(display);
    }
    if (savedStderr >= 0) {
        dup2(savedStderr, 2);
        close(savedStderr);
    }
    return usable;
}

TopLevelWindow *WindowSystem::init(const char *appName) {
    if (!displayHasGlx()) return nullptr;
    QWidget *widget = SoQt::init(appName, "SoQt");
    if (!widget) return nullptr;
    return new TopLevelWindow{widget, QFileInfo(QString::fromLocal8Bit(appName)).fileName().toLocal8Bit()};
}

void WindowSystem::show(TopLevelWindow *window) { SoQt::show(window->widget); }

void WindowSystem::mainLoop() { SoQt::mainLoop(); }
