#pragma once
// Program entry shared by all builds: key help, window, viewer, the shell's
// scene, then the event loop until the window is closed.

#include "shell/Shell.h"
#include "window/ExaminerViewer.h"
#include "window/WindowSystem.h"

#include <cstdlib>
#include <utility>

template <class World, const Settings &settings, class... WorldArgs>
int runViewer(int, char **argv, WorldArgs &&...worldArgs) {
    printHelp(settings);
    TopLevelWindow *window = WindowSystem::init(argv[0]);
    if (!window) exit(1);
    ExaminerViewer *viewer = new ExaminerViewer(window);

    SoSeparator *root = Shell<World, settings>::buildRoot(std::forward<WorldArgs>(worldArgs)...);
    viewer->setSceneGraph(root);
    viewer->show();
    WindowSystem::show(window);
    WindowSystem::mainLoop();

    delete viewer;
    root->unref();
    return 0;
}
