#pragma once
// For the benchmarks alone: the binding's own examiner viewer as it comes,
// with none of what ExaminerViewer adds to it (window/ViewerCore.h and the
// backends' viewers), in a top-level window, of its default size, in its
// full decoration, as a browser: the floor a program's drawing is measured
// against. No type of the window system shows through this header.

#include "window/WindowSystem.h"

class SoNode;

namespace BindingViewer {

// The driver WindowSystem::init puts in charge: the window layer's (the
// programs' one), unless the binding's is asked for here, before init; the
// benchmarks measure both. WindowSystem::sensorDriver tells which one init
// put in force.
void requestSensorDriver(SensorDriver driver);

// Shows root in a new such viewer in parent; the viewer lasts as long as the
// program.
void show(TopLevelWindow *parent, SoNode *root);

}  // namespace BindingViewer
