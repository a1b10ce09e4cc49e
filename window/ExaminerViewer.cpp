#include "window/ExaminerViewer.h"

#include "window/TopLevelWindow.h"

#include <Inventor/Qt/viewers/SoQtExaminerViewer.h>
#include <Inventor/events/SoKeyboardEvent.h>

// In viewing mode SoQtExaminerViewer keeps every key to itself, so the scene's
// keyboard callback would never run. This subclass offers keyboard events to
// the scene graph first and hands on only those the scene did not handle.
// The override is the one virtual here: SoQt offers no other hook.
class KeyFirstExaminerViewer : public SoQtExaminerViewer {
public:
    using SoQtExaminerViewer::SoQtExaminerViewer;

protected:
    SbBool processSoEvent(const SoEvent *const event) override {
        if (event->isOfType(SoKeyboardEvent::getClassTypeId()) && SoQtRenderArea::processSoEvent(event))
            return TRUE;
        return SoQtExaminerViewer::processSoEvent(event);
    }
};

static SoQtFullViewer::BuildFlag soQtBuildFlag(ExaminerViewer::BuildFlag flag) {
    switch (flag) {
    case ExaminerViewer::BUILD_NONE: return SoQtFullViewer::BUILD_NONE;
    case ExaminerViewer::BUILD_DECORATION: return SoQtFullViewer::BUILD_DECORATION;
    case ExaminerViewer::BUILD_POPUP: return SoQtFullViewer::BUILD_POPUP;
    case ExaminerViewer::BUILD_ALL: break;
    }
    return SoQtFullViewer::BUILD_ALL;
}

ExaminerViewer::ExaminerViewer(TopLevelWindow *parent, const char *name, bool embed, BuildFlag flag, Type type)
    : viewer(new KeyFirstExaminerViewer(parent->widget, name, embed, soQtBuildFlag(flag),
                                        type == EDITOR ? SoQtViewer::EDITOR : SoQtViewer::BROWSER)) {
    // The window is named after the program rather than "Examiner Viewer",
    // so that each program's window can be told apart.
    viewer->setTitle(parent->title.constData());
}

ExaminerViewer::~ExaminerViewer() { delete viewer; }

void ExaminerViewer::setSceneGraph(SoNode *root) { viewer->setSceneGraph(root); }

void ExaminerViewer::show() { viewer->show(); }
