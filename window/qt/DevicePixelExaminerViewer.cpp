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
    // SoQt keeps as its GL size what it is given times the integer part of
    // the ratio, and the viewer measures mouse motion against that size, so
    // it is made the viewport's (to a pixel where the two do not divide).
    const short soQtScale = short(std::max(1, int(area->devicePixelRatio())));
    const SbVec2s given(pixels[0] / soQtScale, pixels[1] / soQtScale);
    bool changed = false;
    if (getGLSize() != SbVec2s(given[0] * soQtScale, given[1] * soQtScale)) {
        setGLSize(given);
        changed = true;
    }
    if (area->geometry() != frame) {
        area->setGeometry(frame);
        changed = true;
    }
    if (getViewportRegion().getWindowSize() != pixels) {
        setViewportRegion(SbViewportRegion(pixels));
        changed = true;
    }
    return changed;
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
