#pragma once
// Inside the Qt backend only: where a mouse event happened, in
// device-independent pixels of its widget. Qt 6 renamed the call (localPos
// is deprecated there) and Qt 5 lacks the new name.

#include <QMouseEvent>
#include <QPointF>
#include <QtGlobal>

inline QPointF mousePosition(const QMouseEvent *event) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return event->position();
#else
    return event->localPos();
#endif
}
