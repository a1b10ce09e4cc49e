// The Qt backend's viewer: the hooks both backends share (window/ViewerCore.h)
// over an SoQt examiner viewer that draws in the display's own pixels on a
// scaled desktop (DevicePixelExaminerViewer.h) and lays itself out at the
// window's real size, whatever order Qt's resize events come in
// (RealSizeResizeFilter.h), and takes the keys Qt gives its drawing-area
// widget (DrawingAreaKeys.h).

#include "window/ExaminerViewer.h"

#include "window/ViewerCore.h"
#include "window/qt/DevicePixelExaminerViewer.h"
#include "window/qt/DrawingAreaKeys.h"
#include "window/qt/GlCapabilities.h"
#include "window/qt/MenuRefusal.h"
#include "window/qt/RealSizeResizeFilter.h"
#include "window/qt/SwapControl.h"
#include "window/qt/TopLevelWindow.h"

#include <Inventor/Qt/widgets/SoQtPopupMenu.h>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

struct QtViewerBinding {
    using ExaminerViewer = DevicePixelExaminerViewer;
    using RenderArea = SoQtRenderArea;
    using Event = QEvent;

    // Qt marks the presses and releases in between a held key's first press
    // and its last release.
    static bool isKeyRepeat(const QEvent *event) {
        const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
        return key && static_cast<const QKeyEvent *>(event)->isAutoRepeat();
    }

    static double refreshHz(QWidget *drawingArea) {
        QWindow *window = drawingArea ? drawingArea->window()->windowHandle() : nullptr;
        QScreen *screen = window ? window->screen() : nullptr;
        return screen ? screen->refreshRate() : 0.0;
    }

    // Qt takes the window manager's iconic state for minimised; an unmapped
    // window is not exposed.
    static bool isHidden(QWidget *drawingArea) {
        if (!drawingArea) return false;
        QWidget *top = drawingArea->window();
        QWindow *window = top->windowHandle();
        return top->isMinimized() || (window && !window->isExposed());
    }

    static bool requestUnsyncedSwaps() { return ::requestUnsyncedSwaps(); }
    static bool quadBufferStereoPossible() { return ::quadBufferStereoPossible(); }
    static void refuseMenuItem(SoQtPopupMenu *menu, int id) { MenuRefusal::refuse(menu->getMenuItemTitle(id)); }
};

class ExaminerViewer::Viewer : public ViewerCore<QtViewerBinding> {
public:
    explicit Viewer(TopLevelWindow *parent)
        : ViewerCore(parent->widget, nullptr, TRUE, SoQtFullViewer::BUILD_ALL, SoQtViewer::BROWSER) {
        // After SoQt's component has put its own filter on the parent.
        new RealSizeResizeFilter(parent->widget);
        // Named after the program rather than "Examiner Viewer", so that
        // each program's window can be told apart.
        setTitle(parent->title.constData());
        takeKeys(getGLWidget());
    }

protected:
    // SoQt makes a new drawing area when the viewer's GL format changes
    // (its menu's buffering and stereo choices).
    void widgetChanged(QWidget *widget) override {
        ViewerCore::widgetChanged(widget);
        takeKeys(getGLWidget());
    }

private:
    // Once a drawing area: SoQt keeps the one it replaced and can bring it
    // back.
    void takeKeys(QWidget *drawingArea) {
        if (!drawingArea) return;
        for (QObject *child : drawingArea->children())
            if (dynamic_cast<DrawingAreaKeys *>(child)) return;
        new DrawingAreaKeys(drawingArea, [](void *self, QEvent *event) { static_cast<Viewer *>(self)->processEvent(event); },
                            this);
    }
};

#include "window/ExaminerViewer.inl"
