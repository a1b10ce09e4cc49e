#include "window/SensorDriverState.h"

#include "window/qt/DestroyedWindowWatch.h"
#include "window/qt/GlProbe.h"
#include "window/qt/SensorQueue.h"
#include "window/qt/TopLevelWindow.h"

#include <Inventor/Qt/SoQt.h>
#include <QFileInfo>
#include <QWidget>
// After Qt: Xlib's macros (None, Bool, Status) clash with Qt's names.
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// What trying the display found.
struct DisplayTrial {
    bool glx = false;                // a display that answers, with GLX
    const char *glFault = nullptr;   // why its OpenGL cannot be used, or null
};

// The connection a usable display was tried on (see tryDisplay), held where
// the leak checker sees it.
static Display *volatile triedDisplay = nullptr;

// SoQt aborts the process when there is no display, and Qt, libxcb and Coin
// write to stderr on the way; a display with GLX may still refuse the
// viewer's OpenGL (GlProbe.h). So the display is tried before Qt starts,
// with stderr silenced for the moment of trying.
static DisplayTrial tryDisplay() {
    fflush(stdout);
    fflush(stderr);
    const int savedStderr = dup(2);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) {
        dup2(devNull, 2);
        close(devNull);
    }
    DisplayTrial trial;
    if (Display *display = XOpenDisplay(nullptr)) {
        int errorBase = 0;
        int eventBase = 0;
        trial.glx = glXQueryExtension(display, &errorBase, &eventBase);
        if (trial.glx) trial.glFault = glUnusableBecause(display);
        // A usable display's connection stays open for the run: closing it
        // would unload the OpenGL driver the trial loaded, and what the
        // driver keeps to the end would then belong to no library (so no
        // leak suppression could name it), before Qt loads it again.
        if (trial.glx && !trial.glFault)
            triedDisplay = display;
        else
            XCloseDisplay(display);
    }
    if (savedStderr >= 0) {
        dup2(savedStderr, 2);
        close(savedStderr);
    }
    return trial;
}

TopLevelWindow *WindowSystem::init(const char *appName) {
    const QByteArray title = QFileInfo(QString::fromLocal8Bit(appName)).fileName().toLocal8Bit();
    const DisplayTrial trial = tryDisplay();
    if (!trial.glx) return nullptr;
    // Said here, in place of SoQt's modal dialog: a program started from a
    // script or a test would wait on it for ever, and one started from a
    // desktop menu leaves this line in the session's log.
    if (trial.glFault) {
        std::fprintf(stderr, "%s: no usable OpenGL on display %s: %s\n", title.constData(), XDisplayName(nullptr),
                     trial.glFault);
        return nullptr;
    }
    // SoQt draws through Qt's OpenGL widget, which works on Qt's xcb
    // platform only: on its wayland platform, which Qt picks by itself on
    // Wayland sessions (or by QT_QPA_PLATFORM), Qt 5's window stays white
    // and on Qt 6 Coin aborts (its check for a current GL context knows GLX
    // alone). The X display found above is Xwayland's there. Qt keeps the arguments for
    // the whole run, and takes -platform over any environment.
    static char platformOption[] = "-platform";
    static char xcb[] = "xcb";
    static char *arguments[] = {const_cast<char *>(appName), platformOption, xcb, nullptr};
    static int argumentCount = 3;
    QWidget *widget = SoQt::init(argumentCount, arguments, appName, "SoQt");
    if (!widget) return nullptr;
    sensorDriverState::inForce = SensorDriver::binding;
    if (sensorDriverState::requested == SensorDriver::windowLayer) {
        // SoQt's driver costs CPU, not ticks: the program runs on, and the
        // user is told once, here, why it is busier than it should be.
        if (const char *failure = SensorQueue::drive())
            std::fprintf(stderr, "%s: %s\n", title.constData(), failure);
        else
            sensorDriverState::inForce = SensorDriver::windowLayer;
    }
    return new TopLevelWindow{widget, title};
}

void WindowSystem::show(TopLevelWindow *window) {
    SoQt::show(window->widget);
    // Shown, the window has its X window.
    DestroyedWindowWatch::watch(window->widget->winId());
}

void WindowSystem::mainLoop() { SoQt::mainLoop(); }
