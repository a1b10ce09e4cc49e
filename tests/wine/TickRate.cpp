// One of the seven programs' own viewer code (shell, window layer, world)
// with the world's steps and the frames drawn counted. The window is titled
// after the program; the simulation starts with the first 'p' as usual.
// Once it has run for SECONDS after a settling second, prints one line
//   steps=N seconds=S steps_per_second=X expiries=E frames_per_second=F
// (E: the timer's expiries in those seconds) and exits with status 0.
//
// Usage: kestrel_tickrate PROGRAM [SECONDS]

#include "shell/Families.h"
#include "shell/runViewer.h"

#include <Inventor/SbTime.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoSeparator.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr double kSettleSeconds = 1.0;

struct Measurement {
    double seconds = 5.0;
    double interval = 0.0;  // the program's timer interval
    bool started = false;
    SbTime settled;  // when counting starts
    long steps = 0;
    long frames = 0;
};
Measurement measurement;

void countFrame(void *, SoAction *action) {
    if (action->isOfType(SoGLRenderAction::getClassTypeId())) ++measurement.frames;
}

template <class World>
class CountedWorld {
public:
    template <class... Args>
    explicit CountedWorld(Args &&...args) : world(std::forward<Args>(args)...) {}

    SoSeparator *buildScene() {
        SoSeparator *scene = new SoSeparator;
        SoCallback *frames = new SoCallback;
        frames->setCallback(countFrame);
        scene->addChild(frames);
        scene->addChild(world.buildScene());
        return scene;
    }
    void step(float dt) {
        world.step(dt);
        const SbTime now = SbTime::getTimeOfDay();
        Measurement &m = measurement;
        if (!m.started) {
            m.started = true;
            m.settled = now + SbTime(kSettleSeconds);
            return;
        }
        if (now < m.settled) return;
        if (m.steps == 0) {
            // Counting starts at this step, on the timer's grid.
            m.settled = now;
            m.frames = 0;
        }
        ++m.steps;
        const double elapsed = (now - m.settled).getValue();
        if (elapsed < m.seconds) return;
        // Steps after the first, against the expiries in the same span.
        const long expiries = std::lround(elapsed / m.interval);
        std::printf("steps=%ld seconds=%.3f steps_per_second=%.1f expiries=%ld frames_per_second=%.1f\n",
                    m.steps - 1, elapsed, (m.steps - 1) / elapsed, expiries, m.frames / elapsed);
        std::fflush(stdout);
        std::exit(0);
    }
    void reset() { world.reset(); }

private:
    World world;
};

template <class World, const Settings &settings, class... Args>
int measure(const char *program, Args &&...args) {
    measurement.interval = settings.timerInterval;
    // The window is titled after argv[0].
    char *argv[] = {const_cast<char *>(program), nullptr};
    return runViewer<CountedWorld<World>, settings>(1, argv, std::forward<Args>(args)...);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kestrel_tickrate PROGRAM [SECONDS]\n");
        return 2;
    }
    if (argc > 2) measurement.seconds = std::atof(argv[2]);
    int status = 2;
    if (visitBuild(argv[1], [&](auto family, const auto &build) {
            using Family = decltype(family);
            status = measure<typename Family::World, Family::settings>(build.program, Family::worldArgument(build));
        }))
        return status;
    std::fprintf(stderr, "kestrel_tickrate: no program %s\n", argv[1]);
    return 2;
}
