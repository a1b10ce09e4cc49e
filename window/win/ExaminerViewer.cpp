// The Windows backend's viewer: the hooks both backends share
// (window/ViewerCore.h) over SoWin's examiner viewer, and the Win32 calls
// they need.

#include "window/ExaminerViewer.h"

#include "window/ViewerCore.h"
#include "window/win/GlCapabilities.h"
#include "window/win/SwapControl.h"
#include "window/win/TopLevelWindow.h"

#include <Inventor/Win/viewers/SoWinExaminerViewer.h>
#include <Inventor/Win/widgets/SoWinPopupMenu.h>

// Where Windows gives no rate (0 or 1 stand for "the hardware's default";
// Wine reports 0 on X): 60 Hz, what nearly every display shows at least.
constexpr double kUnknownRefreshHz = 60.0;

struct WinViewerBinding {
    using ExaminerViewer = SoWinExaminerViewer;
    using RenderArea = SoWinRenderArea;
    using Event = MSG;

    // SoWin hands on every WM_KEYDOWN as a press, auto-repeats included, with
    // no release between them; a repeat has bit 30 of lParam set: the key
    // was down before.
    static bool isKeyRepeat(const MSG *message) {
        const bool press = message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN;
        return press && (message->lParam & (LPARAM(1) << 30)) != 0;
    }

    // The rate of the monitor the drawing area is on; 0 without a window:
    // then frames are not paced.
    static double refreshHz(HWND drawingArea) {
        if (!drawingArea) return 0.0;
        MONITORINFOEXW monitor{};
        monitor.cbSize = sizeof monitor;
        if (!GetMonitorInfoW(MonitorFromWindow(drawingArea, MONITOR_DEFAULTTONEAREST), &monitor))
            return kUnknownRefreshHz;
        DEVMODEW mode{};
        mode.dmSize = sizeof mode;
        if (!EnumDisplaySettingsW(monitor.szDevice, ENUM_CURRENT_SETTINGS, &mode)) return kUnknownRefreshHz;
        return mode.dmDisplayFrequency > 1 ? double(mode.dmDisplayFrequency) : kUnknownRefreshHz;
    }

    static bool isHidden(HWND drawingArea) { return drawingArea && IsIconic(GetAncestor(drawingArea, GA_ROOT)); }

    static bool requestUnsyncedSwaps() { return ::requestUnsyncedSwaps(); }
    static bool quadBufferStereoPossible() { return ::quadBufferStereoPossible(); }
    // SoWin makes its menus with the viewer: they can be changed at once.
    static void refuseMenuItem(SoWinPopupMenu *menu, int id) { menu->setMenuItemEnabled(id, FALSE); }
};

class ExaminerViewer::Viewer : public ViewerCore<WinViewerBinding> {
public:
    // Named after the program rather than "Examiner Viewer", so that each
    // program's window can be told apart.
    explicit Viewer(TopLevelWindow *parent)
        : ViewerCore(parent->window, nullptr, TRUE, SoWinFullViewer::BUILD_ALL, SoWinViewer::BROWSER),
          window(parent) {
        setTitle(parent->title.c_str());
    }

protected:
    // SoWin titles the window again as it is first shown, in the ANSI code
    // page; the whole title follows at once, before the window is on the
    // screen.
    void afterRealizeHook() override {
        ViewerCore::afterRealizeHook();
        window->showWideTitle();
    }

private:
    const TopLevelWindow *window;
};

#include "window/ExaminerViewer.inl"
