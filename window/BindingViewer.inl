// The benchmarks' BindingViewer over the backend's BindingViewer::Viewer:
// each backend's BindingViewer.cpp includes this once, below its Viewer.

BindingViewer::BindingViewer(TopLevelWindow *parent) : viewer(new Viewer(parent)) {}

BindingViewer::~BindingViewer() { delete viewer; }

void BindingViewer::setSceneGraph(SoNode *root) { viewer->examiner->setSceneGraph(root); }

void BindingViewer::show() { viewer->examiner->show(); }
