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

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// What trying the display found.
struct DisplayTrial {
    bool glx = false;                // a display that answers, with GLX
    const char *glFault = nullptr;   // why its OpenGL cannot be used, or null
};

// The trial itself, on a connection of its own (stderr silenced by the
// caller).
static DisplayTrial tryHere() {
    DisplayTrial trial;
    if (Display *display = XOpenDisplay(nullptr)) {
        int errorBase = 0;
        int eventBase = 0;
        trial.glx = glXQueryExtension(display, &errorBase, &eventBase);
        if (trial.glx) trial.glFault = glUnusableBecause(display);
        XCloseDisplay(display);
    }
    return trial;
}

// SoQt aborts the process when there is no display, and Qt, libxcb and Coin
// write to stderr on the way; a display with GLX may still refuse the
// viewer's OpenGL (GlProbe.h). So the display is tried before Qt starts, in
// a child process: the OpenGL driver the trial loads, and whatever it keeps,
// end with the child, and the program loads the driver once, for Qt (closing
// the trial's connection in the program unloaded the driver again, and what
// it had kept then belonged to no library).
static DisplayTrial tryDisplay() {
    fflush(stdout);
    fflush(stderr);
    const int devNull = open("/dev/null", O_WRONLY);
    int result[2];
    const bool piped = pipe(result) == 0;
    const pid_t child = piped ? fork() : -1;
    if (child < 0) {
        // No child to be had: tried here, with stderr silenced meanwhile.
        if (piped) {
            close(result[0]);
            close(result[1]);
        }
        const int savedStderr = dup(2);
        if (devNull >= 0) dup2(devNull, 2);
        const DisplayTrial trial = tryHere();
        if (savedStderr >= 0) {
            dup2(savedStderr, 2);
            close(savedStderr);
        }
        if (devNull >= 0) close(devNull);
        return trial;
    }
    if (child == 0) {
        close(result[0]);
        if (devNull >= 0) dup2(devNull, 2);
        const DisplayTrial trial = tryHere();
        // 'n': no display or no GLX; 'y': usable; 'f' and the reason.
        const char verdict = !trial.glx ? 'n' : trial.glFault ? 'f' : 'y';
        ssize_t written = write(result[1], &verdict, 1);
        if (trial.glFault && written == 1)
            written = write(result[1], trial.glFault, std::strlen(trial.glFault));
        _exit(0);
    }
    close(result[1]);
    if (devNull >= 0) close(devNull);
    static char reason[512];
    char verdict = 'n';
    std::size_t got = 0;
    if (read(result[0], &verdict, 1) == 1) {
        ssize_t n;
        while (got < sizeof reason - 1 && (n = read(result[0], reason + got, sizeof reason - 1 - got)) > 0)
            got += std::size_t(n);
    }
    reason[got] = '\0';
    close(result[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    DisplayTrial trial;
    trial.glx = verdict != 'n';
    if (verdict == 'f') trial.glFault = reason;
    // A trial that died on the way (a driver that crashes) found the display
    // unusable too, and says so.
    if (got == 0 && verdict == 'n' && WIFSIGNALED(status)) {
        trial.glx = true;
        trial.glFault = "trying the display's OpenGL ended in a crash";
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
