#pragma once
// A world that only counts what the shell asks of it.

#include <Inventor/nodes/SoSeparator.h>

struct FakeWorld {
    explicit FakeWorld(int tag) : tag(tag) {}

    SoSeparator *buildScene() {
        scene = new SoSeparator;
        return scene;
    }
    void step(float seconds) {
        ++steps;
        lastStep = seconds;
    }
    void reset() {
        ++resets;
        stepsAtLastReset = steps;
    }

    int tag;  // the constructor argument, to see that it arrived
    SoSeparator *scene = nullptr;
    int steps = 0;
    int resets = 0;
    int stepsAtLastReset = 0;
    float lastStep = 0.0f;
};
