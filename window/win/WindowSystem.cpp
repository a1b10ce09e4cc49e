#include "window/SensorDriverState.h"

#include "window/win/SensorLoop.h"
#include "window/win/TopLevelWindow.h"

#include <windows.h>

#include <Inventor/SoDB.h>
#include <Inventor/Win/SoWin.h>
#include <Inventor/sensors/SoSensorManager.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <algorithm>
#include <cctype>
#include <string>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

// Whether a window that OpenGL can draw into can be had here, found out
// without a word on stdout or stderr: without a desktop (Wine with no X
// display) CreateWindow fails, and a desktop may offer no OpenGL pixel
// format, which SoWin would find out only once the viewer is made.
static bool openGlWindowPossible() {
    HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    if (!probe) return false;
    bool usable = false;
    if (HDC dc = GetDC(probe)) {
        PIXELFORMATDESCRIPTOR format{};
        format.nSize = sizeof format;
        format.nVersion = 1;
        format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        format.iPixelType = PFD_TYPE_RGBA;
        format.cColorBits = 24;
        format.cDepthBits = 16;
        usable = ChoosePixelFormat(dc, &format) != 0;
        ReleaseDC(probe, dc);
    }
    DestroyWindow(probe);
    return usable;
}

// A path's file name without its folder and ".exe", as the Linux programs'
// windows are titled.
template <class Char>
static std::basic_string<Char> programName(std::basic_string<Char> name) {
    const size_t slash = name.find_last_of(std::basic_string<Char>{Char('\\'), Char('/')});
    if (slash != std::basic_string<Char>::npos) name.erase(0, slash + 1);
    const char *exe = ".exe";
    if (name.size() > 4 && std::equal(name.end() - 4, name.end(), exe, exe + 4, [](Char c, char e) {
            return c == Char(e) || c == Char(std::toupper(static_cast<unsigned char>(e)));
        }))
        name.resize(name.size() - 4);
    return name;
}

static std::wstring widened(const std::string &ansi) {
    std::wstring wide(ansi.size(), L'\0');
    wide.resize(MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), wide.data(), int(wide.size())));
    return wide;
}

static std::string narrowed(const std::wstring &wide) {
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string ansi(size_t(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), ansi.data(), size, nullptr, nullptr);
    return ansi;
}

// The title in full. argv holds the program's path in the ANSI code page,
// which may lack its letters (a copy renamed in Japanese on a Western
// system would be titled "kestrel_100 - ???"); the wide command line has
// them all, where it names the program the caller does (a caller may hand
// in a name of its own).
static std::wstring wideTitle(const std::string &ansiTitle) {
    int count = 0;
    std::wstring first;
    if (LPWSTR *args = CommandLineToArgvW(GetCommandLineW(), &count)) {
        if (count > 0) first = programName(std::wstring(args[0]));
        LocalFree(args);
    }
    return !first.empty() && narrowed(first) == ansiTitle ? first : widened(ansiTitle);
}

TopLevelWindow *WindowSystem::init(const char *appName) {
    if (!openGlWindowPossible()) return nullptr;
    const std::string title = programName(std::string(appName ? appName : ""));
    HWND window = SoWin::init(title.c_str(), "SoWin");
    if (!window) return nullptr;
    // SoWin would drive Coin's sensor queues with SetTimer, which fires no
    // more often than every 10 ms (USER_TIMER_MINIMUM), and by default only
    // at the system timer's coarser period: the particles' 5 ms timer lost
    // most of its steps. mainLoop below drives them.
    sensorDriverState::inForce = sensorDriverState::requested;
    if (sensorDriverState::inForce == SensorDriver::windowLayer) SoDB::getSensorManager()->setChangedCallback(nullptr, nullptr);
    return new TopLevelWindow{window, title, wideTitle(title)};
}

void WindowSystem::show(TopLevelWindow *window) { SoWin::show(window->window); }

// A waitable timer with sub-millisecond resolution where Windows has one
// (10 1803 on); elsewhere the system timer's period is brought down to 1 ms.
static HANDLE createBeatTimer() {
    HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (timer) return timer;
    timeBeginPeriod(1);
    return CreateWaitableTimerW(nullptr, FALSE, nullptr);
}

// Messages being dispatched by mainLoop: while one is, a loop of Windows'
// own may be running (a popup menu, a window being moved or sized), and
// mainLoop does not come round to the sensor queues.
static int dispatching = 0;

// Every 10 ms (SetTimer's least) while timer sensors are scheduled, for the
// loops of Windows' own: it serves the queues there at SetTimer's pace,
// which beats the world stopping while a menu is open.
static void CALLBACK serveFromNestedLoop(HWND, UINT, UINT_PTR, DWORD) {
    if (dispatching > 0) SensorLoop::serve();
}
static UINT_PTR nestedLoopTimer = 0;
static void serveNestedLoops(bool timersPending) {
    if (timersPending && !nestedLoopTimer)
        nestedLoopTimer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, serveFromNestedLoop);
    if (!timersPending && nestedLoopTimer) {
        KillTimer(nullptr, nestedLoopTimer);
        nestedLoopTimer = 0;
    }
}

// Coin's timer and delay queues are served between messages
// (window/win/SensorLoop.h): the timer queue at each expiry of a waitable
// timer set to its next due time, the delay queue (redraws) whenever no
// message is waiting.
struct MessageLoop {
    HANDLE beat;

    bool dispatch() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) return false;
            TranslateMessage(&message);
            ++dispatching;
            DispatchMessageW(&message);
            --dispatching;
        }
        return true;
    }

    void wait(const SensorLoop::Wait &wait) {
        serveNestedLoops(wait.timerPending);
        DWORD timeout = INFINITE;
        DWORD handles = 0;
        if (!wait.untilMessage) {
            // Relative due times are negative by the API's convention.
            LARGE_INTEGER when;
            when.QuadPart = -wait.ticks;
            if (wait.ticks == 0)
                timeout = 0;
            else if (beat && SetWaitableTimer(beat, &when, 0, nullptr, nullptr, FALSE))
                handles = 1;
            else
                timeout = DWORD((wait.ticks + 9999) / 10000);  // whole milliseconds, rounded up
        }
        MsgWaitForMultipleObjectsEx(handles, &beat, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
};

void WindowSystem::mainLoop() {
    if (sensorDriverState::inForce != SensorDriver::windowLayer) {
        SoWin::mainLoop();
        return;
    }
    static MessageLoop loop{createBeatTimer()};
    SensorLoop::run(loop);
}
