#include "window/qt/DestroyedWindowWatch.h"

#include <Inventor/Qt/SoQt.h>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QVector>
#include <xcb/xcb.h>

namespace {

class Filter : public QAbstractNativeEventFilter {
public:
    QVector<XWindowId> windows;

    // Qt selects StructureNotify on its top-level windows, so their own
    // destruction comes to it as DestroyNotify.
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
#else
    bool nativeEventFilter(const QByteArray &type, void *message, long *) override {
#endif
        if (type != "xcb_generic_event_t") return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return false;
        const auto *destroyed = static_cast<const xcb_destroy_notify_event_t *>(message);
        if (windows.contains(destroyed->window)) SoQt::exitMainLoop();
        return false;
    }
};

}  // namespace

void DestroyedWindowWatch::watch(XWindowId window) {
    static Filter *filter = nullptr;
    if (!filter) {
        filter = new Filter;
        QCoreApplication::instance()->installNativeEventFilter(filter);
    }
    filter->windows.append(window);
}
