#pragma once
// The pieces of the shell that do not depend on the world: the key help and
// the nodes and timing a Settings record stands for.

#include "shell/Settings.h"

#include <Inventor/SbTime.h>

class SoNode;
class SoPerspectiveCamera;

// One printf a line, flushed, so the help is out before anything can fail.
void printHelp(const Settings &settings);
SoPerspectiveCamera *makeCamera(const Settings &settings);
SoNode *makeLight(const Settings &settings);
// The float interval widened to double: 0.005f gives 0.004999999888241291 s.
SbTime timerInterval(const Settings &settings);
