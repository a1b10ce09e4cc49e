// The Windows backend's binding viewer: SoWin's examiner viewer itself, not
// a class derived from it.

#include "window/BindingViewer.h"

#include "window/win/TopLevelWindow.h"

#include <Inventor/Win/viewers/SoWinExaminerViewer.h>

void BindingViewer::show(TopLevelWindow *parent, SoNode *root) {
    SoWinExaminerViewer *viewer =
        new SoWinExaminerViewer(parent->window, nullptr, TRUE, SoWinFullViewer::BUILD_ALL, SoWinViewer::BROWSER);
    viewer->setSceneGraph(root);
    viewer->show();
}
