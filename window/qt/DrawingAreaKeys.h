#pragma once
// Inside the Qt backend only: hands the viewer every key that Qt gives the
// viewer's drawing-area widget, as SoQt itself does for keys that reach its
// OpenGL surface.
//
// SoQt for Qt 5 draws in a QGLWidget, which holds the keyboard focus and
// takes its keys itself. SoQt for Qt 6 draws in a QWindow embedded in a
// window container, and takes keys only there; Qt gives that window the keys
// only while it is Qt's focus window. When the top level gets the focus, Qt
// gives its focus to the container, which asks for the embedded window to be
// focused; that does not always happen (under Xvfb it did when openbox
// focused the window as it mapped it, and did not with no window manager,
// or after another client activated the window, as a pager or a taskbar does),
// and then every key goes to the container, which passes keys on to nobody:
// p, r and e do nothing. This filter sits on the drawing-area widget (the
// container on Qt 6; on Qt 5 the QGLWidget, where it takes the keys a moment
// before SoQt would, to the same call).

#include <QObject>

class QWidget;

class DrawingAreaKeys : public QObject {
public:
    // deliver(viewer, event) is the viewer's processEvent.
    using Deliver = void (*)(void *viewer, QEvent *event);
    DrawingAreaKeys(QWidget *drawingArea, Deliver deliver, void *viewer);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    QWidget *drawingArea;
    Deliver deliver;
    void *viewer;
};
