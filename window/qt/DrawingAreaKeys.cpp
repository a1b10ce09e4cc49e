#include "window/qt/DrawingAreaKeys.h"

#include <QEvent>
#include <QWidget>

DrawingAreaKeys::DrawingAreaKeys(QWidget *drawingArea, Deliver deliver, void *viewer)
    : QObject(drawingArea), drawingArea(drawingArea), deliver(deliver), viewer(viewer) {
    drawingArea->installEventFilter(this);
}

bool DrawingAreaKeys::eventFilter(QObject *object, QEvent *event) {
    if (object != drawingArea || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return false;
    deliver(viewer, event);
    // Taken, as SoQt takes the keys of its OpenGL surface: not passed on to
    // the widgets around the drawing area.
    event->accept();
    return true;
}
