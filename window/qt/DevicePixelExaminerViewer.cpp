#include "window/qt/DevicePixelExaminerViewer.h"

#include "window/qt/MousePosition.h"

#include <Inventor/events/SoLocation2Event.h>
#include <Inventor/events/SoMouseButtonEvent.h>
#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>

DevicePixelExaminerViewer::~DevicePixelExaminerViewer() { QObject::disconnect(screenChange); }

void DevicePixelExaminerViewer::sizeChanged(const SbVec2s &size) {
    SoQtExaminerViewer::sizeChanged(size);
    fitToDevicePixels();
    // The window exists once it is shown, which is before its first size.
    QWidget *area = getGLWidget();
    QWindow *window = area ? area->window()->windowHandle() : nullptr;
    if (!screenChange && window)
        screenChange = QObject::connect(window, &QWindow::screenChanged, [this] {
            if (fitToDevicePixels()) scheduleRedraw();
        });
}

bool DevicePixelExaminerViewer::fitToDevicePixels() {
    QWidget *area = getGLWidget();
    if (!area || !area->parentWidget()) return false;
    const qreal ratio = area->devicePixelRatioF();
    if (ratio != 1.0) scaled = true;
    const QRect frame = area->parentWidget()->contentsRect();
    if (!scaled || frame.isEmpty()) return false;

    const SbVec2s pixels(short(qRound(frame.width() * ratio)), short(qRound(frame.height() * ratio)));
    // The viewer measures mouse motion against SoQt's GL size, so that is
    // made the viewport's.
    const bool changed = fitGLSize(pixels);
    bool placed = false;
    if (area->geometry() != frame) {
        area->setGeometry(frame);
        placed = true;
    }
    if (getViewportRegion().getWindowSize() != pixels) {
        setViewportRegion(SbViewportRegion(pixels));
        placed = true;
    }
    return changed || placed;
}

bool DevicePixelExaminerViewer::fitGLSize(const SbVec2s &pixels) {
    const SbVec2s kept = getGLSize();
    // Where SoQt's factor does not divide, the nearest it keeps is as good
    // as it gets: fitted once per size.
    if (kept == pixels || (pixels == fittedFor && kept == fittedKept) || fittingGLSize) return false;
    fittingGLSize = true;  // setGLSize can come back here through sizeChanged
    // SoQt's factor is read back from what it keeps, never assumed: each try
    // gives the size the last one would have needed had that factor been
    // exact, and the closest kept size wins.
    SbVec2s given = pixels;
    SbVec2s best = given;
    int bestError = -1;
    for (int attempt = 0; attempt < kFitAttempts; ++attempt) {
        setGLSize(given);
        const SbVec2s now = getGLSize();
        const int error = std::abs(now[0] - pixels[0]) + std::abs(now[1] - pixels[1]);
        if (bestError < 0 || error < bestError) {
            bestError = error;
            best = given;
        }
        if (error == 0) break;
        SbVec2s next;
        for (int axis = 0; axis < 2; ++axis) {
            const int corrected = now[axis] > 0 ? int(std::lround(double(given[axis]) * pixels[axis] / now[axis]))
                                                : given[axis];
            // Where rounding brings the same guess back, one pixel nearer.
            const int step = now[axis] < pixels[axis] ? 1 : -1;
            next[axis] = short(std::max(1, corrected == given[axis] && now[axis] != pixels[axis]
                                               ? corrected + step : corrected));
        }
        given = next;
    }
    if (bestError > 0) setGLSize(best);
    fittedFor = pixels;
    fittedKept = getGLSize();
    fittingGLSize = false;
    return true;
}

bool DevicePixelExaminerViewer::devicePosition(const QEvent *event, SbVec2s &position) const {
    QPointF at;  // device-independent pixels from the GL widget's top left
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: at = mousePosition(static_cast<const QMouseEvent *>(event)); break;
    case QEvent::Wheel: at = static_cast<const QWheelEvent *>(event)->position(); break;
    default: return false;
    }
    // Qt divides the display's pixel position by the ratio; rounding the
    // product gives that pixel back.
    const qreal ratio = getGLWidget()->devicePixelRatioF();
    const short height = getViewportRegion().getWindowSize()[1];
    position.setValue(short(qRound(at.x() * ratio)), short(height - 1 - qRound(at.y() * ratio)));
    return true;
}

void DevicePixelExaminerViewer::processEvent(QEvent *event) {
    // SoQt translates the Qt event and hands the result to processSoEvent
    // before this returns.
    hasEventPosition = scaled && devicePosition(event, eventPosition);
    SoQtExaminerViewer::processEvent(event);
    hasEventPosition = false;
}

template <class Event>
SbBool DevicePixelExaminerViewer::processAtEventPosition(const SoEvent *event) {
    Event moved(*static_cast<const Event *>(event));
    moved.setPosition(eventPosition);
    return SoQtExaminerViewer::processSoEvent(&moved);
}

SbBool DevicePixelExaminerViewer::processSoEvent(const SoEvent *const event) {
    if (hasEventPosition) {
        if (event->isOfType(SoMouseButtonEvent::getClassTypeId()))
            return processAtEventPosition<SoMouseButtonEvent>(event);
        if (event->isOfType(SoLocation2Event::getClassTypeId()))
            return processAtEventPosition<SoLocation2Event>(event);
    }
    return SoQtExaminerViewer::processSoEvent(event);
}

// SoQt opens the menu at (x, GL height - y) of the event's position, read
// as device-independent pixels of the GL widget.
void DevicePixelExaminerViewer::openPopupMenu(const SbVec2s position) {
    if (!scaled) {
        SoQtExaminerViewer::openPopupMenu(position);
        return;
    }
    const qreal ratio = getGLWidget()->devicePixelRatioF();
    const short height = getViewportRegion().getWindowSize()[1];
    const short fromTop = short(qRound((height - 1 - position[1]) / ratio));
    SoQtExaminerViewer::openPopupMenu(SbVec2s(short(qRound(position[0] / ratio)), short(getGLSize()[1] - fromTop)));
}
