// The Windows backend's binding viewer: SoWin's examiner viewer itself, not
// a class derived from it.

#include "window/BindingViewer.h"

#include "window/win/TopLevelWindow.h"

#include <Inventor/Win/viewers/SoWinExaminerViewer.h>

class BindingViewer::Viewer {
public:
    explicit Viewer(TopLevelWindow *parent)
        : examiner(new SoWinExaminerViewer(parent->window, nullptr, TRUE, SoWinFullViewer::BUILD_ALL,
                                           SoWinViewer::BROWSER)) {}
    ~Viewer() { delete examiner; }

    SoWinExaminerViewer *const examiner;
};

#include "window/BindingViewer.inl"
