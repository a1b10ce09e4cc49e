#pragma once
// Makes every resize event a widget receives carry the widget's real size.
//
// Qt 5.15's xcb platform can be handed two ConfigureNotify events at once
// during a burst of resizes (a tiling window manager, a dragged frame). It
// then gives the top-level widget the newer geometry but sends the resize
// event of the older one; the newer event changes nothing and is never sent.
// SoQt lays the viewer out from the event's size, so the viewer would stay
// at an earlier size inside a full-size window until the next resize. This
// filter, installed on the top level after SoQt's own (filters run newest
// first), swallows such an event and sends one with the real size instead.

#include <QObject>

class QWidget;

class RealSizeResizeFilter : public QObject {
public:
    explicit RealSizeResizeFilter(QWidget *watched);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    QWidget *watched;
};
