// The Qt backend's binding viewer: SoQt's examiner viewer itself, not a
// class derived from it.

#include "window/BindingViewer.h"

#include "window/qt/TopLevelWindow.h"

#include <Inventor/Qt/viewers/SoQtExaminerViewer.h>

class BindingViewer::Viewer {
public:
    explicit Viewer(TopLevelWindow *parent)
        : examiner(new SoQtExaminerViewer(parent->widget, nullptr, TRUE, SoQtFullViewer::BUILD_ALL,
                                          SoQtViewer::BROWSER)) {}
    ~Viewer() { delete examiner; }

    SoQtExaminerViewer *const examiner;
};

#include "window/BindingViewer.inl"
