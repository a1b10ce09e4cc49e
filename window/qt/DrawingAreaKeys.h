#pragma once
// Inside the Qt backend only: hands the viewer every key that Qt gives the
// viewer's drawing-area widget, as SoQt itself does for keys that reach its
// OpenGL surface.
//
// SoQt for Qt 5 draws in a QGLWidget, which holds the keyboard focus and
// takes its keys itself. SoQt for Qt 6 draws in a QWindow embedded in a
// window container: when the top level gets the focus, Qt gives its focus to
// the container, which asks X to focus the embedded window, stamped with the
// time of the last event Qt saw. X ignores a request older than the last
// focus change, so when the focus came by a way Qt saw no event of (no
// window manager, a focus set by another client, a window manager's focus
// given before its WM_TAKE_FOCUS message is read) the embedded window never
// gets it: every key then goes to the container, which passes keys on to
// nobody, and p, r and e do nothing. This filter sits on the drawing-area
// widget (the container on Qt 6, the QGLWidget on Qt 5, where it only takes
// the keys a moment before SoQt would).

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
