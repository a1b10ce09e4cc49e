// The shell's ExaminerViewer over the backend's ExaminerViewer::Viewer: each
// backend's ExaminerViewer.cpp includes this once, below its Viewer.

ExaminerViewer::ExaminerViewer(TopLevelWindow *parent) : viewer(new Viewer(parent)) {}

ExaminerViewer::~ExaminerViewer() { delete viewer; }

void ExaminerViewer::setSceneGraph(SoNode *root) { viewer->setSceneGraph(root); }

void ExaminerViewer::show() { viewer->show(); }
