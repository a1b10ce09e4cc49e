#include "window/ExaminerViewer.h"

#include "window/DevicePixelExaminerViewer.h"
#include "window/FramePacer.h"
#include "window/SwapControl.h"
#include "window/TopLevelWindow.h"

#include <Inventor/events/SoKeyboardEvent.h>

// In viewing mode SoQtExaminerViewer keeps every key to itself, so the scene's
// keyboard callback would never run. This subclass offers keyboard events to
// the scene graph first and hands on only those the scene did not handle.
// The overrides are the only virtuals here: SoQt offers no other hooks.
class KeyFirstExaminerViewer : public DevicePixelExaminerViewer {
public:
    using DevicePixelExaminerViewer::DevicePixelExaminerViewer;

protected:
    SbBool processSoEvent(const SoEvent *const event) override {
        if (event->isOfType(SoKeyboardEvent::getClassTypeId()) && SoQtRenderArea::processSoEvent(event))
            return TRUE;
        return DevicePixelExaminerViewer::processSoEvent(event);
    }

    // On software OpenGL (Mesa under Xvfb, measured) the first frame drawn
    // into a newly laid-out window can be lost, leaving it black until
    // something redraws it; at rest nothing would. So each size change is
    // followed by one more redraw.
    void sizeChanged(const SbVec2s &size) override {
        DevicePixelExaminerViewer::sizeChanged(size);
        redrawAgain = true;
    }
    // Called with each new GL context current. Swaps that do not wait keep
    // the world's beat; the pacer keeps frames to what the screen shows.
    void initGraphic() override {
        DevicePixelExaminerViewer::initGraphic();
        requestUnsyncedSwaps();
    }
    void redraw() override {
        if (pacer.frameMayStart(getGLWidget())) DevicePixelExaminerViewer::redraw();
    }
    void actualRedraw() override {
        DevicePixelExaminerViewer::actualRedraw();
        if (redrawAgain) {
            redrawAgain = false;
            scheduleRedraw();
        }
    }

private:
    static void drawLater(void *self, SoSensor *) { static_cast<KeyFirstExaminerViewer *>(self)->scheduleRedraw(); }

    bool redrawAgain = false;
    FramePacer pacer{drawLater, this};
};

ExaminerViewer::ExaminerViewer(TopLevelWindow *parent)
    : viewer(new KeyFirstExaminerViewer(parent->widget, nullptr, TRUE, SoQtFullViewer::BUILD_ALL,
                                        SoQtViewer::BROWSER)) {
    // The window is named after the program rather than "Examiner Viewer",
    // so that each program's window can be told apart.
    viewer->setTitle(parent->title.constData());
}

ExaminerViewer::~ExaminerViewer() { delete viewer; }

void ExaminerViewer::setSceneGraph(SoNode *root) { viewer->setSceneGraph(root); }

void ExaminerViewer::show() { viewer->show(); }
