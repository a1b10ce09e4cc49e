#pragma once
// The shell around one world: a scene root holding the keyboard callback, the
// camera, the light and the world's scene, and a timer sensor that steps the
// world. Coin only; runViewer puts it in a window.
//
// World needs a constructor, SoSeparator *buildScene() (reference count
// zero), void step(float seconds) and void reset().

#include "shell/Settings.h"
#include "shell/ShellSetup.h"

#include <Inventor/SbTime.h>
#include <Inventor/events/SoKeyboardEvent.h>
#include <Inventor/nodes/SoEventCallback.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/sensors/SoTimerSensor.h>

#include <cstdlib>
#include <utility>

template <class World, const Settings &settings>
class Shell {
public:
    // Process-wide, set once by buildRoot and read by the callbacks.
    static inline SoSeparator *root = nullptr;  // referenced once
    static inline SoTimerSensor *timer = nullptr;
    static inline World *world = nullptr;

    // Builds the root, referenced once, and the world; the timer is left
    // unscheduled, so the world is shown at rest until the first 'p'.
    template <class... WorldArgs>
    static SoSeparator *buildRoot(WorldArgs &&...worldArgs) {
        root = new SoSeparator;
        root->ref();

        SoEventCallback *keys = new SoEventCallback;
        keys->addEventCallback(SoKeyboardEvent::getClassTypeId(), onKeyPress, nullptr);
        root->addChild(keys);
        root->addChild(makeCamera(settings));
        root->addChild(makeLight(settings));

        timer = new SoTimerSensor(onTimerTick, nullptr);
        timer->setInterval(timerInterval(settings));

        world = new World(std::forward<WorldArgs>(worldArgs)...);
        root->addChild(world->buildScene());
        return root;
    }

    static void onKeyPress(void *, SoEventCallback *node) {
        const SoEvent *event = node->getEvent();
        if (SO_KEY_PRESS_EVENT(event, R)) {
            world->reset();
            node->setHandled();
            return;
        }
        if (SO_KEY_PRESS_EVENT(event, P)) {
            if (timer->isScheduled()) {
                timer->unschedule();
            } else {
                // Coin reschedules each expiry from the moment it ran, which
                // drifts below the rate; a base time keeps the beat.
                timer->setBaseTime(SbTime::getTimeOfDay());
                timer->schedule();
            }
            node->setHandled();
            return;
        }
        if (SO_KEY_PRESS_EVENT(event, E)) exit(0);
    }

    static void onTimerTick(void *, SoSensor *) { world->step(settings.timeStep); }
};
