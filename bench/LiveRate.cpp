// Live rate of one program's real viewer code under a display: the same
// shell, window layer and world as the program, with the world wrapped so
// that its ticks are counted and timed, and a callback node that counts the
// frames drawn. Phases, each of the given length, after the first frame:
//   rest       never started: CPU at rest
//   running    'p' delivered to the shell: ticks, frames, CPU
//   60Hz       still running, on a display whose swaps wait for a 60 Hz
//              refresh: ticks, frames, CPU
//   30Hz       the same at 30 Hz
//   paused     'p' again: CPU, frames
//   reference  no simulation, a redraw asked for as each frame is drawn:
//              frames, CPU (the viewer paces its frames to the screen's
//              refresh, so at most that rate)
//   touched    as reference, but before each frame every field a step writes
//              is touched (values unchanged), so the frame redoes what a
//              step's changes make it redo (caches, normals): frames, CPU
// Prints one line of key=value figures and exits with status 0.
//
// Usage: kestrel_liverate PROGRAM [SECONDS [display|running]]
//          PROGRAM as in the build tables; "display" runs only running,
//          60Hz, 30Hz; "running" only running
//        kestrel_liverate --list   (the programs, their families and timer
//          intervals in seconds, one a line: "kestrel_100 particles 0.005")
// Comparing a program with its drawing floor, runs after runs, medians and
// the machine's load are scripts/bench.py's: this measures one program.
//
// The waiting display is the preloaded library of emulation/, which reads
// its rate from KESTREL_FAKE_REFRESH_HZ at every swap; the harness starts
// itself again with the library preloaded and sets the rate per phase.
// Run under an emulator (qemu-user, with no binfmt handler to start a
// foreign program), KESTREL_EMULATOR names it, words split at spaces
// ("qemu-aarch64-static -L /"): the new start goes through it.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoHandleEventAction.h>
#include <Inventor/events/SoKeyboardEvent.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/sensors/SoAlarmSensor.h>
#include <Inventor/sensors/SoOneShotSensor.h>

#include "bench/StepFields.h"
#include "shell/Families.h"
#include "shell/runViewer.h"
#include "driving/ShellDriving.h"

namespace {

constexpr double kSettleSeconds = 1.0;  // after the first frame, before measuring
constexpr const char *kRefreshVariable = "KESTREL_FAKE_REFRESH_HZ";
constexpr const char *kPreloadedVariable = "KESTREL_LIVERATE_PRELOADED";

// Starts this process again with the refresh library preloaded; returns true
// when it already is preloaded, false when the new start failed.
bool preloadRefreshLibrary(char **argv) {
    if (std::getenv(kPreloadedVariable))
        return true;
    std::string preload = KESTREL_REFRESH_WAIT_LIBRARY;
    if (const char *others = std::getenv("LD_PRELOAD"))
        preload += std::string(":") + others;
    setenv("LD_PRELOAD", preload.c_str(), 1);
    setenv(kPreloadedVariable, "1", 1);
    unsetenv(kRefreshVariable);  // no wait until the harness asks for it
    const char *emulator = std::getenv("KESTREL_EMULATOR");
    if (!emulator || !*emulator) {
        execv("/proc/self/exe", argv);
        std::perror("kestrel_liverate: cannot start again with the refresh library");
        return false;
    }
    // The emulator answers for /proc/self/exe with this program's own path,
    // which it is then given to run; the preload is the emulated loader's.
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::perror("kestrel_liverate: cannot find its own path");
        return false;
    }
    self[length] = '\0';
    std::vector<std::string> words;
    for (const char *at = emulator; *at;) {
        const std::size_t n = std::strcspn(at, " ");
        if (n > 0)
            words.emplace_back(at, n);
        at += n + (at[n] != '\0');
    }
    std::vector<char *> command;
    for (std::string &word : words)
        command.push_back(word.data());
    command.push_back(self);
    for (char **arg = argv + 1; *arg; ++arg)
        command.push_back(*arg);
    command.push_back(nullptr);
    execvp(command[0], command.data());
    std::fprintf(stderr, "kestrel_liverate: cannot start again through %s: %s\n", emulator,
                 std::strerror(errno));
    return false;
}

double monotonicSeconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

double cpuSeconds() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);  // every thread, the renderer's included
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec * 1e-6;
}

// Seconds since the kernel started this process (exec, loading included).
double secondsSinceProcessStart() {
    FILE *stat = std::fopen("/proc/self/stat", "r");
    if (!stat)
        return -1.0;
    char buffer[1024];
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, stat);
    std::fclose(stat);
    buffer[n] = '\0';
    // Field 22, starttime in clock ticks since boot; the fields after the
    // command name (which may hold spaces) start after its closing ')'.
    const char *field = std::strrchr(buffer, ')');
    if (!field)
        return -1.0;
    unsigned long long startTicks = 0;
    if (std::sscanf(field + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d "
                               "%*d %*d %llu",
                    &startTicks) != 1)
        return -1.0;
    timespec now;
    clock_gettime(CLOCK_BOOTTIME, &now);
    return now.tv_sec + now.tv_nsec * 1e-9 - static_cast<double>(startTicks) / sysconf(_SC_CLK_TCK);
}

struct Counts {
    long ticks = 0;
    long frames = 0;
    double stepSeconds = 0.0;  // spent inside the world's step
};
Counts counts;

struct Snapshot {
    double wall, cpu;
    Counts counts;
};
Snapshot snapshot() { return {monotonicSeconds(), cpuSeconds(), counts}; }

// The program's world, counted and timed; the shell sees the four things it
// needs and nothing else.
template <class World>
class CountedWorld {
public:
    template <class... Args>
    explicit CountedWorld(Args &&...args) : world(std::forward<Args>(args)...) {}

    SoSeparator *buildScene();
    static void touchStepFields(void *self);  // what a step writes, values unchanged
    void step(float dt) {
        const double start = monotonicSeconds();
        world.step(dt);
        counts.stepSeconds += monotonicSeconds() - start;
        ++counts.ticks;
    }
    void reset() { world.reset(); }

    World world;
};

enum class Phase { starting, settling, rest, running, at60Hz, at30Hz, paused, reference, touched, done };

struct Run {
    const char *program = nullptr;
    double phaseSeconds = 5.0;
    bool displayOnly = false;
    bool runningOnly = false;
    double nominalTicksPerSecond = 0.0;
    double firstFrameSeconds = -1.0;  // since process start
    double firstFrameFromMain = -1.0;
    double mainStart = 0.0;
    Phase phase = Phase::starting;
    Snapshot phaseStart{};
    SoSeparator *root = nullptr;  // the shell's, known from the first frame on
    SoSeparator *(*shellRoot)() = nullptr;
    SoCallback *frameCounter = nullptr;
    SoAlarmSensor *alarm = nullptr;
    SoOneShotSensor *redrawAgain = nullptr;
    void (*touchStepFields)(void *) = nullptr;
    void *world = nullptr;
    std::string figures;
};
Run run;

void deliverKey(SoKeyboardEvent::Key key) { ::deliverKey(run.root, key, SoButtonEvent::DOWN); }

void appendFigure(const char *name, double value, const char *format = "%.1f") {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    run.figures += std::string(" ") + name + "=" + text;
}

// Below this share of its timer's rate with swaps that never wait, the
// program was held back by the machine (busy, or too slow for the build):
// the rates of the other phases then say as little about the display.
constexpr double kFullRatePercent = 97.0;

void noteShortNoWaitRate(double percent) {
    // On a line of its own: the key help's last line ends with no newline.
    if (percent < kFullRatePercent)
        std::printf("\n%s: with swaps that never wait it stepped at %.1f %% of its timer's rate: the machine fell "
                    "short, not the display\n",
                    run.program, percent);
}

void endPhase() {
    const Snapshot now = snapshot();
    const double wall = now.wall - run.phaseStart.wall;
    const double cpuPercent = 100.0 * (now.cpu - run.phaseStart.cpu) / wall;
    const long ticks = now.counts.ticks - run.phaseStart.counts.ticks;
    const double fps = (now.counts.frames - run.phaseStart.counts.frames) / wall;
    switch (run.phase) {
    case Phase::rest:
        appendFigure("rest_fps", fps);
        appendFigure("rest_cpu%", cpuPercent);
        break;
    case Phase::running:
        appendFigure("ticks/s", ticks / wall);
        appendFigure("ticks%nominal", 100.0 * ticks / wall / run.nominalTicksPerSecond);
        noteShortNoWaitRate(100.0 * ticks / wall / run.nominalTicksPerSecond);
        appendFigure("fps", fps);
        appendFigure("cpu%", cpuPercent);
        appendFigure("step_us",
                     ticks > 0 ? 1e6 * (now.counts.stepSeconds - run.phaseStart.counts.stepSeconds) / ticks
                               : 0.0);
        break;
    case Phase::at60Hz:
    case Phase::at30Hz: {
        const std::string rate = run.phase == Phase::at60Hz ? "60Hz" : "30Hz";
        appendFigure(("ticks%" + rate).c_str(), 100.0 * ticks / wall / run.nominalTicksPerSecond);
        appendFigure(("fps" + rate).c_str(), fps);
        appendFigure(("cpu%" + rate).c_str(), cpuPercent);
        break;
    }
    case Phase::paused:
        appendFigure("paused_fps", fps);
        appendFigure("paused_cpu%", cpuPercent, "%.2f");
        break;
    case Phase::reference:
        appendFigure("ref_fps", fps);
        appendFigure("ref_cpu%", cpuPercent);
        break;
    case Phase::touched:
        appendFigure("touched_fps", fps);
        break;
    default:
        break;
    }
}

void armAlarm(double seconds) {
    run.alarm->setTimeFromNow(SbTime(seconds));
    run.alarm->schedule();
}

void finish() {
    run.phase = Phase::done;
    std::printf("\n%s first_frame_s=%.3f first_frame_from_main_s=%.3f%s\n", run.program, run.firstFrameSeconds,
                run.firstFrameFromMain, run.figures.c_str());
    std::fflush(stdout);
    std::exit(0);
}

void nextPhase(void *, SoSensor *) {
    endPhase();
    switch (run.phase) {
    case Phase::settling:
        if (run.displayOnly || run.runningOnly) {
            deliverKey(SoKeyboardEvent::P);
            run.phase = Phase::running;
        } else {
            run.phase = Phase::rest;
        }
        break;
    case Phase::rest:
        deliverKey(SoKeyboardEvent::P);
        run.phase = Phase::running;
        break;
    case Phase::running:
        if (run.runningOnly)
            finish();
        setenv(kRefreshVariable, "60", 1);
        run.phase = Phase::at60Hz;
        break;
    case Phase::at60Hz:
        setenv(kRefreshVariable, "30", 1);
        run.phase = Phase::at30Hz;
        break;
    case Phase::at30Hz:
        if (run.displayOnly)
            finish();
        unsetenv(kRefreshVariable);
        deliverKey(SoKeyboardEvent::P);
        run.phase = Phase::paused;
        break;
    case Phase::paused:
        run.phase = Phase::reference;
        run.frameCounter->touch();  // starts the back-to-back redraws
        break;
    case Phase::reference:
        run.phase = Phase::touched;
        break;
    default:
        finish();
    }
    run.phaseStart = snapshot();
    armAlarm(run.phaseSeconds);
}

void redrawAgain(void *, SoSensor *) {
    if (run.phase == Phase::touched)
        run.touchStepFields(run.world);
    run.frameCounter->touch();
}

void onTraverse(void *, SoAction *action) {
    if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
        return;
    ++counts.frames;
    if (run.phase == Phase::starting) {
        run.root = run.shellRoot();
        run.firstFrameSeconds = secondsSinceProcessStart();
        run.firstFrameFromMain = monotonicSeconds() - run.mainStart;
        run.phase = Phase::settling;
        run.phaseStart = snapshot();
        armAlarm(kSettleSeconds);
    }
    // Each frame of the reference asks for the next once it is drawn.
    if ((run.phase == Phase::reference || run.phase == Phase::touched) &&
        !run.redrawAgain->isScheduled())
        run.redrawAgain->schedule();
}

template <class World>
SoSeparator *CountedWorld<World>::buildScene() {
    SoSeparator *scene = new SoSeparator;
    scene->ref();
    run.frameCounter = new SoCallback;
    run.frameCounter->setCallback(onTraverse, nullptr);
    scene->addChild(run.frameCounter);
    scene->addChild(world.buildScene());
    run.alarm = new SoAlarmSensor(nextPhase, nullptr);
    run.redrawAgain = new SoOneShotSensor(redrawAgain, nullptr);
    run.touchStepFields = touchStepFields;
    run.world = this;
    scene->unrefNoDelete();
    return scene;
}

template <class World>
void CountedWorld<World>::touchStepFields(void *self) {
    ::touchStepFields(static_cast<CountedWorld *>(self)->world);
}

template <class World, const Settings &settings, class... Args>
int measure(char **argv, Args &&...args) {
    run.nominalTicksPerSecond = 1.0 / settings.timerInterval;
    using Measured = CountedWorld<World>;
    run.shellRoot = [] { return Shell<Measured, settings>::root; };
    return runViewer<Measured, settings>(1, argv, std::forward<Args>(args)...);
}

}  // namespace

int main(int argc, char **argv) {
    run.mainStart = monotonicSeconds();
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s PROGRAM [SECONDS [display|running]] | --list\n",
                     argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "--list") == 0) {
        forEachFamily([](auto family) {
            const bool particles = std::is_same_v<decltype(family), ParticleFamily>;
            for (const auto &build : decltype(family)::builds)
                std::printf("%s %s %g\n", build.program, particles ? "particles" : "waves",
                            double(decltype(family)::settings.timerInterval));
        });
        return 0;
    }
    if (!preloadRefreshLibrary(argv))
        return 2;
    run.program = argv[1];
    if (argc > 2)
        run.phaseSeconds = std::atof(argv[2]);
    run.displayOnly = argc > 3 && std::strcmp(argv[3], "display") == 0;
    run.runningOnly = argc > 3 && std::strcmp(argv[3], "running") == 0;
    // The window is titled after argv[0]: name it after the program measured.
    char *programArgv[] = {argv[1], nullptr};
    int status = 2;
    if (visitBuild(run.program, [&](auto family, const auto &build) {
            using Family = decltype(family);
            status = measure<typename Family::World, Family::settings>(
                programArgv, Family::worldArgument(build));
        }))
        return status;
    std::fprintf(stderr, "%s: unknown program %s\n", argv[0], run.program);
    return 2;
}
