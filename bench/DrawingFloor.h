#pragma once
// The drawing floor of a program: its scene (the shell's root, so the same
// nodes, camera and light) in the binding's plain examiner viewer of the
// default size (window/BindingViewer.h), no simulation, redrawn at a given
// rate with the fields a step writes touched before each frame. What a
// program spends above this, at the same frame rate, is what the
// simulation, its timer and its notifications cost.
//
// Usage of a floor program: PROGRAM FRAMES_PER_SECOND SECONDS [driven]
// Measures SECONDS after one settling second from the first frame and prints
// one line: PROGRAM fps=... cpu%=... (CPU time of every thread, the
// renderer's included, per wall-clock second). Coin's sensor queues are run
// by the binding, or with "driven" by the window layer's driver as in the
// programs (SensorDriver in window/WindowSystem.h). The window system is
// started by the window layer, as in the programs; the viewer is the
// binding's own.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <sys/resource.h>

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/sensors/SoAlarmSensor.h>
#include <Inventor/sensors/SoTimerSensor.h>

#include "bench/StepFields.h"
#include "shell/Shell.h"
#include "window/BindingViewer.h"
#include "window/WindowSystem.h"

namespace drawing_floor {

inline double monotonicSeconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

inline double cpuSeconds() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec * 1e-6;
}

struct Measurement {
    const char *program = nullptr;
    double seconds = 5.0;
    long frames = 0;
    bool measuring = false;
    long startFrames = 0;
    double startWall = 0.0, startCpu = 0.0;
    SoAlarmSensor *alarm = nullptr;
};
inline Measurement measurement;

inline void endMeasurement(void *, SoSensor *) {
    const double wall = monotonicSeconds() - measurement.startWall;
    const double cpu = cpuSeconds() - measurement.startCpu;
    std::printf("%s fps=%.1f cpu%%=%.1f\n", measurement.program,
                (measurement.frames - measurement.startFrames) / wall, 100.0 * cpu / wall);
    std::fflush(stdout);
    std::exit(0);
}

inline void startMeasurement(void *, SoSensor *) {
    measurement.measuring = true;
    measurement.startFrames = measurement.frames;
    measurement.startWall = monotonicSeconds();
    measurement.startCpu = cpuSeconds();
    measurement.alarm->setFunction(endMeasurement);
    measurement.alarm->setTimeFromNow(SbTime(measurement.seconds));
    measurement.alarm->schedule();
}

inline void countFrame(void *, SoAction *action) {
    if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
        return;
    if (measurement.frames++ == 0) {
        measurement.alarm->setTimeFromNow(SbTime(1.0));  // settling, as the live-rate harness
        measurement.alarm->schedule();
    }
}

template <class World>
void touchWorld(void *world, SoSensor *) {
    touchStepFields(*static_cast<World *>(world));
}

template <class World, const Settings &settings, class... WorldArgs>
int run(int argc, char **argv, WorldArgs &&...worldArgs) {
    const bool driven = argc == 5 && std::strcmp(argv[4], "driven") == 0;
    if (argc != 4 && !driven) {
        std::fprintf(stderr, "usage: %s PROGRAM FRAMES_PER_SECOND SECONDS [driven]\n", argv[0]);
        return 2;
    }
    measurement.program = argv[1];
    const double fps = std::atof(argv[2]);
    measurement.seconds = std::atof(argv[3]);
    if (!(fps > 0.0) || !(measurement.seconds > 0.0)) {
        std::fprintf(stderr, "%s: the rate and the length must be positive\n", argv[0]);
        return 2;
    }

    const SensorDriver wanted = driven ? SensorDriver::windowLayer : SensorDriver::binding;
    BindingViewer::requestSensorDriver(wanted);
    TopLevelWindow *window = WindowSystem::init(argv[1]);
    if (!window || WindowSystem::sensorDriver() != wanted)
        return 1;
    SoSeparator *root = Shell<World, settings>::buildRoot(std::forward<WorldArgs>(worldArgs)...);
    SoCallback *frameCounter = new SoCallback;
    frameCounter->setCallback(countFrame, nullptr);
    root->insertChild(frameCounter, 0);
    measurement.alarm = new SoAlarmSensor(startMeasurement, nullptr);

    // Each expiry changes the scene as a step would; the viewer then draws
    // one frame. The base time keeps the beat (Coin otherwise reschedules
    // from the moment the expiry ran, and drifts below the rate).
    SoTimerSensor touch(touchWorld<World>, Shell<World, settings>::world);
    touch.setInterval(SbTime(1.0 / fps));
    touch.setBaseTime(SbTime::getTimeOfDay());
    touch.schedule();

    BindingViewer::show(window, root);
    WindowSystem::show(window);
    WindowSystem::mainLoop();
    return 0;
}

}  // namespace drawing_floor
