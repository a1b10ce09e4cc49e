#include "window/qt/Viewer.h"

#include "window/qt/RealSizeResizeFilter.h"
#include "window/qt/SwapControl.h"

#include <Inventor/events/SoKeyboardEvent.h>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

ExaminerViewer::Viewer::Viewer(QWidget *parent)
    : DevicePixelExaminerViewer(parent, nullptr, TRUE, SoQtFullViewer::BUILD_ALL, SoQtViewer::BROWSER) {
    // After SoQt's component has put its own filter on the parent.
    new RealSizeResizeFilter(parent);
}

// SoQt translates the Qt event and hands the result to processSoEvent
// before this returns.
void ExaminerViewer::Viewer::processEvent(QEvent *event) {
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    keyRepeats = key && static_cast<const QKeyEvent *>(event)->isAutoRepeat();
    DevicePixelExaminerViewer::processEvent(event);
    keyRepeats = false;
}

SbBool ExaminerViewer::Viewer::processSoEvent(const SoEvent *const event) {
    if (event->isOfType(SoKeyboardEvent::getClassTypeId()) && !keyRepeats && SoQtRenderArea::processSoEvent(event))
        return TRUE;
    return DevicePixelExaminerViewer::processSoEvent(event);
}

void ExaminerViewer::Viewer::sizeChanged(const SbVec2s &size) {
    DevicePixelExaminerViewer::sizeChanged(size);
    redrawAgain = true;
}

// Called with each new GL context current.
void ExaminerViewer::Viewer::initGraphic() {
    DevicePixelExaminerViewer::initGraphic();
    requestUnsyncedSwaps();
}

// The refresh rate of the screen the drawing area is on; 0 when unknown.
static double refreshHz(QWidget *drawingArea) {
    QWindow *window = drawingArea ? drawingArea->window()->windowHandle() : nullptr;
    QScreen *screen = window ? window->screen() : nullptr;
    return screen ? screen->refreshRate() : 0.0;
}

void ExaminerViewer::Viewer::redraw() {
    if (pacer.frameMayStart(refreshHz(getGLWidget()))) DevicePixelExaminerViewer::redraw();
}

void ExaminerViewer::Viewer::actualRedraw() {
    DevicePixelExaminerViewer::actualRedraw();
    if (redrawAgain) {
        redrawAgain = false;
        scheduleRedraw();
    }
}

void ExaminerViewer::Viewer::drawLater(void *self, SoSensor *) { static_cast<Viewer *>(self)->scheduleRedraw(); }
