#include "window/ExaminerViewer.h"

#include "window/qt/TopLevelWindow.h"
#include "window/qt/Viewer.h"

ExaminerViewer::ExaminerViewer(TopLevelWindow *parent) : viewer(new Viewer(parent->widget)) {
    // The window is named after the program rather than "Examiner Viewer",
    // so that each program's window can be told apart.
    viewer->setTitle(parent->title.constData());
}

ExaminerViewer::~ExaminerViewer() { delete viewer; }

void ExaminerViewer::setSceneGraph(SoNode *root) { viewer->setSceneGraph(root); }

void ExaminerViewer::show() { viewer->show(); }
