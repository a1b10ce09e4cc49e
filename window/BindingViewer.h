#pragma once
// For the benchmarks alone: the binding's own examiner viewer as it comes,
// with none of ExaminerViewer's additions (no key handling, no frame pacing,
// no title, no resize filter), in a top-level window, of its default size,
// in its full decoration, as a browser. What a program spends above it is
// what those additions and the simulation cost. No type of the window
// system shows through this header.

#include "window/WindowSystem.h"

class SoNode;

class BindingViewer {
public:
    // The driver WindowSystem::init puts in charge: the window layer's
    // (the programs' one), unless the binding's is asked for here, before
    // init; the benchmarks measure both. WindowSystem::sensorDriver tells
    // which one init put in force.
    static void requestSensorDriver(SensorDriver driver);

    explicit BindingViewer(TopLevelWindow *parent);
    ~BindingViewer();
    BindingViewer(const BindingViewer &) = delete;
    BindingViewer &operator=(const BindingViewer &) = delete;

    void setSceneGraph(SoNode *root);
    void show();

private:
    class Viewer;  // holds the binding's viewer, defined by each backend
    Viewer *viewer;
};
