// The Qt backend's binding viewer: SoQt's examiner viewer itself, not a
// class derived from it.

#include "window/BindingViewer.h"

#include "window/qt/TopLevelWindow.h"

#include <Inventor/Qt/viewers/SoQtExaminerViewer.h>

void BindingViewer::show(TopLevelWindow *parent, SoNode *root) {
    SoQtExaminerViewer *viewer =
        new SoQtExaminerViewer(parent->widget, nullptr, TRUE, SoQtFullViewer::BUILD_ALL, SoQtViewer::BROWSER);
    viewer->setSceneGraph(root);
    viewer->show();
}
