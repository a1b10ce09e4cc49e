#include "window/ExaminerViewer.h"

#include "window/FramePacer.h"
#include "window/win/SwapControl.h"
#include "window/win/TopLevelWindow.h"

#include <Inventor/Win/viewers/SoWinExaminerViewer.h>
#include <Inventor/events/SoKeyboardEvent.h>

// Where Windows gives no rate (0 or 1 stand for "the hardware's default";
// Wine reports that on X): 60 Hz, what nearly every display shows at least.
constexpr double kUnknownRefreshHz = 60.0;

// The refresh rate of the monitor the window is on; 0 without a window:
// then frames are not paced.
static double refreshHz(HWND window) {
    if (!window) return 0.0;
    MONITORINFOEXW monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
        return kUnknownRefreshHz;
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsW(monitor.szDevice, ENUM_CURRENT_SETTINGS, &mode)) return kUnknownRefreshHz;
    return mode.dmDisplayFrequency > 1 ? double(mode.dmDisplayFrequency) : kUnknownRefreshHz;
}

// In viewing mode SoWinExaminerViewer keeps every key to itself, so the
// scene's keyboard callback would never run. This subclass offers keyboard
// events to the scene graph first and hands on only those the scene did not
// handle.
class ExaminerViewer::Viewer : public SoWinExaminerViewer {
public:
    using SoWinExaminerViewer::SoWinExaminerViewer;

protected:
    SbBool processSoEvent(const SoEvent *const event) override {
        if (event->isOfType(SoKeyboardEvent::getClassTypeId()) && SoWinRenderArea::processSoEvent(event))
            return TRUE;
        return SoWinExaminerViewer::processSoEvent(event);
    }

    // Software OpenGL can lose the first frame drawn into a newly laid-out
    // window, leaving it black until something redraws it; at rest nothing
    // would. So each size change is followed by one more redraw.
    void sizeChanged(const SbVec2s &size) override {
        SoWinExaminerViewer::sizeChanged(size);
        redrawAgain = true;
    }
    // Called with each new GL context current. Swaps that do not wait keep
    // the world's beat; the pacer keeps frames to what the screen shows.
    void initGraphic() override {
        SoWinExaminerViewer::initGraphic();
        requestUnsyncedSwaps();
    }
    void redraw() override {
        if (pacer.frameMayStart(refreshHz(getGLWidget()))) SoWinExaminerViewer::redraw();
    }
    void actualRedraw() override {
        SoWinExaminerViewer::actualRedraw();
        if (redrawAgain) {
            redrawAgain = false;
            scheduleRedraw();
        }
    }

private:
    static void drawLater(void *self, SoSensor *) { static_cast<Viewer *>(self)->scheduleRedraw(); }

    bool redrawAgain = false;
    FramePacer pacer{drawLater, this};
};

ExaminerViewer::ExaminerViewer(TopLevelWindow *parent)
    : viewer(new Viewer(parent->window, nullptr, TRUE, SoWinFullViewer::BUILD_ALL, SoWinViewer::BROWSER)) {
    // Named after the program rather than "Examiner Viewer", so that each
    // program's window can be told apart.
    viewer->setTitle(parent->title.c_str());
}

ExaminerViewer::~ExaminerViewer() { delete viewer; }

void ExaminerViewer::setSceneGraph(SoNode *root) { viewer->setSceneGraph(root); }

void ExaminerViewer::show() { viewer->show(); }
