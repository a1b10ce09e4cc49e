#pragma once
// An examiner viewer (mouse and arrow-key navigation around a scene) embedded
// in a top-level window, in its full decoration, as a browser. Keyboard
// events go to the scene graph first; only the ones the scene leaves
// unhandled drive the viewer.

class SoNode;
struct TopLevelWindow;

class ExaminerViewer {
public:
    explicit ExaminerViewer(TopLevelWindow *parent);
    ~ExaminerViewer();
    ExaminerViewer(const ExaminerViewer &) = delete;
    ExaminerViewer &operator=(const ExaminerViewer &) = delete;

    void setSceneGraph(SoNode *root);
    void show();

private:
    class Viewer;  // the binding's viewer, defined by each backend
    Viewer *viewer;
};
