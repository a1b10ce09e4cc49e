// The viewer in a real window, driven by Qt events sent by hand, so that no
// timing is involved:
//  - its drawing area follows the window's size whatever size the resize
//    events that reach the top level carry (during a burst of resizes Qt
//    5.15's xcb platform can give the top level its newest geometry and then
//    send it the resize event of an older one);
//  - a held key reaches the scene once, while its repeats still drive the
//    viewer;
//  - a key reaches the scene whichever way Qt hands it in: to the drawing
//    area, or to the top-level window, which passes it to its focus widget
//    (where X sends keys while the top level, not the OpenGL window, holds
//    the X focus), also once SoQt has made the viewer a new drawing area.

#include "window/ExaminerViewer.h"
#include "window/WindowSystem.h"
#include "window/qt/TopLevelWindow.h"

#include <Inventor/events/SoKeyboardEvent.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoEventCallback.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/Qt/SoQtGLWidget.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

void PrintTo(const QSize &size, std::ostream *out) { *out << size.width() << "x" << size.height(); }

namespace {

// Runs the event loop until done() holds, for at most a minute: generous
// for a loaded machine, and a wait on events, not on time.
bool processEventsUntil(const std::function<bool()> &done) {
    QTimer wakeUp;  // so that done() is asked again even when no event comes
    wakeUp.start(50);
    const QDeadlineTimer deadline(60000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Delivers everything that is pending without waiting for new events.
void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

// The viewer's SoQt component in the window, by what it is: SoQt's GL
// widget, whose drawing area (a QGLWidget on Qt 5, a window container
// around an OpenGL QWindow on Qt 6) SoQt names itself.
SoQtGLWidget *soQtGLWidgetIn(QWidget *top) {
    for (QWidget *child : top->findChildren<QWidget *>())
        if (auto *gl = dynamic_cast<SoQtGLWidget *>(SoQtComponent::getComponent(child))) return gl;
    return nullptr;
}

// The scene handles P, as the shell does, and counts the presses it sees.
int scenePresses = 0;
void onKeyPress(void *, SoEventCallback *node) {
    if (SO_KEY_PRESS_EVENT(node->getEvent(), P)) {
        ++scenePresses;
        node->setHandled();
    }
}

// One window and viewer for the whole run: SoQt starts once a process.
class ShownViewer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static char name[] = "window_test";
        window = WindowSystem::init(name);
        ASSERT_NE(window, nullptr) << "no window on DISPLAY " << qgetenv("DISPLAY").constData();
        viewer = new ExaminerViewer(window);
        root = new SoSeparator;
        root->ref();
        auto *keys = new SoEventCallback;
        keys->addEventCallback(SoKeyboardEvent::getClassTypeId(), onKeyPress, nullptr);
        root->addChild(keys);
        camera = new SoPerspectiveCamera;
        camera->position.setValue(0, -8, 25);
        camera->pointAt(SbVec3f(0, 0, 0));
        root->addChild(camera);
        root->addChild(new SoCube);
        viewer->setSceneGraph(root);
        viewer->show();
        WindowSystem::show(window);
        gl = soQtGLWidgetIn(window->widget);
        ASSERT_NE(gl, nullptr) << "no SoQt GL component in the window";
        drawingArea = gl->getGLWidget();
        ASSERT_NE(drawingArea, nullptr) << "the viewer has no drawing area";
        ASSERT_TRUE(shownAgain()) << "the window was not shown within a minute";
        settle();
        decoration = window->widget->size() - drawingArea->size();
    }

    void SetUp() override {
        if (!drawingArea) GTEST_SKIP() << "no viewer could be shown";
    }

    // Waits until the window and its drawing area are shown.
    static bool shownAgain() {
        return processEventsUntil([] {
            QWindow *handle = window->widget->windowHandle();
            return handle && handle->isExposed() && drawingArea->isVisible() && !drawingArea->size().isEmpty();
        });
    }

    static QSize expectedArea() { return window->widget->size() - decoration; }

    // Resizes the window for real and waits until the viewer has followed.
    static bool resizeWindow(const QSize &size) {
        window->widget->resize(size);
        return processEventsUntil([&] { return window->widget->size() == size && drawingArea->size() == expectedArea(); });
    }

    static void sendKey(QEvent::Type type, int key, bool repeat, QObject *to = nullptr) {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(to ? to : drawingArea, &event);
    }

    static TopLevelWindow *window;
    static ExaminerViewer *viewer;
    static SoSeparator *root;
    static SoPerspectiveCamera *camera;
    static SoQtGLWidget *gl;  // the viewer, as SoQt's GL component
    static QWidget *drawingArea;
    static QSize decoration;  // what the wheels and buttons take of the window
};

TopLevelWindow *ShownViewer::window = nullptr;
ExaminerViewer *ShownViewer::viewer = nullptr;
SoSeparator *ShownViewer::root = nullptr;
SoPerspectiveCamera *ShownViewer::camera = nullptr;
SoQtGLWidget *ShownViewer::gl = nullptr;
QWidget *ShownViewer::drawingArea = nullptr;
QSize ShownViewer::decoration;

TEST_F(ShownViewer, StartsWithTheDrawingAreaBetweenItsDecoration) {
    EXPECT_EQ(window->widget->size(), QSize(500, 390));
    EXPECT_EQ(drawingArea->size(), QSize(440, 360));
}

// A resize event whose size is not the window's: the window at `window`,
// the event carrying `stale` (and as its old size the window's). Each case
// starts with a real resize to another size than the one before, which
// lays the viewer out afresh.
struct StaleResize {
    const char *name;
    QSize window;
    QSize stale;
};

TEST_F(ShownViewer, FollowsTheWindowWhateverSizeAResizeEventCarries) {
    const StaleResize cases[] = {
        {"an early size of a burst, far smaller", {500, 390}, {40, 30}},
        {"a size larger than the window", {560, 420}, {900, 700}},
        {"the size before the last real resize", {620, 470}, {500, 390}},
        {"a larger size before a shrink", {360, 300}, {620, 470}},
        // One side alone stale: a filter that compares one side, or asks
        // both to differ, passes these on.
        {"the height of a smaller size", {620, 470}, {620, 390}},
        {"the width of a larger size", {500, 420}, {560, 420}},
    };
    for (const StaleResize &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(resizeWindow(c.window))
            << "after a real resize the window is " << window->widget->width() << "x" << window->widget->height()
            << ", its drawing area " << drawingArea->width() << "x" << drawingArea->height();
        QResizeEvent stale(c.stale, window->widget->size());
        QCoreApplication::sendEvent(window->widget, &stale);
        settle();
        EXPECT_EQ(window->widget->size(), c.window);
        EXPECT_EQ(drawingArea->size(), c.window - decoration);
    }
}

// What Qt delivers for a key: presses and releases, the ones in between
// marked as repeats while the key is held.
struct KeyStroke {
    const char *name;
    int repeats;  // release and press pairs between the first press and the last release
};

TEST_F(ShownViewer, AHeldKeyReachesTheSceneOnce) {
    const KeyStroke cases[] = {
        {"a press and its release", 0},
        {"the first repeat, as when the release reaches the server late", 1},
        {"a key held for a second", 9},
    };
    for (const KeyStroke &c : cases) {
        SCOPED_TRACE(c.name);
        scenePresses = 0;
        sendKey(QEvent::KeyPress, Qt::Key_P, false);
        for (int i = 0; i < c.repeats; ++i) {
            sendKey(QEvent::KeyRelease, Qt::Key_P, true);
            sendKey(QEvent::KeyPress, Qt::Key_P, true);
        }
        sendKey(QEvent::KeyRelease, Qt::Key_P, false);
        EXPECT_EQ(scenePresses, 1);
    }
}

// Where a key can come in. The focus is the drawing area's, as Qt gives it
// when the window is activated.
struct KeyRoute {
    const char *name;
    QObject *(*receiver)();
};

TEST_F(ShownViewer, AKeyReachesTheSceneWhereverQtHandsItIn) {
    const KeyRoute cases[] = {
        {"the drawing area", [] { return static_cast<QObject *>(drawingArea); }},
        {"the top-level window, which passes it to its focus widget",
         [] { return static_cast<QObject *>(window->widget->windowHandle()); }},
    };
    drawingArea->setFocus();
    for (const KeyRoute &c : cases) {
        SCOPED_TRACE(c.name);
        scenePresses = 0;
        sendKey(QEvent::KeyPress, Qt::Key_P, false, c.receiver());
        sendKey(QEvent::KeyRelease, Qt::Key_P, false, c.receiver());
        EXPECT_EQ(scenePresses, 1);
    }
}

TEST_F(ShownViewer, TheRepeatsOfAHeldArrowKeyStillPan) {
    sendKey(QEvent::KeyPress, Qt::Key_Left, false);
    const SbVec3f afterPress = camera->position.getValue();
    sendKey(QEvent::KeyRelease, Qt::Key_Left, true);
    sendKey(QEvent::KeyPress, Qt::Key_Left, true);
    const SbVec3f afterRepeat = camera->position.getValue();
    sendKey(QEvent::KeyRelease, Qt::Key_Left, false);
    EXPECT_NE(afterPress, SbVec3f(0, -8, 25)) << "the press did not pan";
    EXPECT_NE(afterRepeat, afterPress) << "the repeat did not pan";
}

// SoQt makes a new drawing area when the GL format changes (the viewer's
// menu offers single buffering): its keys must reach the scene too.
TEST_F(ShownViewer, AKeyReachesTheSceneFromANewDrawingArea) {
    const bool buffering[] = {false, true};  // and back, for the tests after this one
    for (const bool doubleBuffer : buffering) {
        SCOPED_TRACE(doubleBuffer ? "double buffered again" : "single buffered");
        QWidget *before = drawingArea;
        gl->setDoubleBuffer(doubleBuffer);
        drawingArea = gl->getGLWidget();
        ASSERT_NE(drawingArea, before) << "SoQt kept its drawing area";
        ASSERT_TRUE(shownAgain()) << "the new drawing area was not shown within a minute";
        drawingArea->setFocus();
        scenePresses = 0;
        sendKey(QEvent::KeyPress, Qt::Key_P, false, window->widget->windowHandle());
        sendKey(QEvent::KeyRelease, Qt::Key_P, false, window->widget->windowHandle());
        EXPECT_EQ(scenePresses, 1);
    }
}

}  // namespace
