#pragma once
// An examiner viewer (mouse and arrow-key navigation around a scene) embedded
// in a top-level window. Keyboard events go to the scene graph first; only the
// ones the scene leaves unhandled drive the viewer.

class SoNode;
class KeyFirstExaminerViewer;
struct TopLevelWindow;

class ExaminerViewer {
public:
    enum BuildFlag { BUILD_NONE, BUILD_DECORATION, BUILD_POPUP, BUILD_ALL };
    enum Type { BROWSER, EDITOR };

    ExaminerViewer(TopLevelWindow *parent, const char *name, bool embed, BuildFlag flag, Type type);
    ~ExaminerViewer();
    ExaminerViewer(const ExaminerViewer &) = delete;
    ExaminerViewer &operator=(const ExaminerViewer &) = delete;

    void setSceneGraph(SoNode *root);
    void show();

    KeyFirstExaminerViewer *viewer;
};
