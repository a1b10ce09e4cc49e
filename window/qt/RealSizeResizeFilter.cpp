#include "window/qt/RealSizeResizeFilter.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QWidget>

RealSizeResizeFilter::RealSizeResizeFilter(QWidget *watched) : QObject(watched), watched(watched) {
    watched->installEventFilter(this);
}

bool RealSizeResizeFilter::eventFilter(QObject *object, QEvent *event) {
    if (object != watched || event->type() != QEvent::Resize) return false;
    const auto *resize = static_cast<const QResizeEvent *>(event);
    if (resize->size() == watched->size()) return false;
    // Passes every filter and the widget itself again, this time at the
    // size the widget has.
    QResizeEvent real(watched->size(), resize->oldSize());
    QCoreApplication::sendEvent(watched, &real);
    return true;
}
