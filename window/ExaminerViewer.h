#pragma once
// An examiner viewer (mouse and arrow-key navigation around a scene) embedded
// in a top-level window, with its full decoration, of the browser type.
// Keyboard events go to the scene graph first; only the ones the scene leaves
// unhandled drive the viewer.

class SoNode;
class KeyFirstExaminerViewer;  // each backend's own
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
    KeyFirstExaminerViewer *viewer;
};
