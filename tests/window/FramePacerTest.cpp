// The frame pacer on a clock the test sets: the world's ticks ask for frames
// at exact moments, Coin's timer queue runs the pacer's alarm when the clock
// reaches it, and the pacer's decisions are judged against the screen's
// refresh period. Nothing here waits or depends on the machine's speed.

#include "window/FramePacer.h"

#include <Inventor/SoDB.h>
#include <Inventor/sensors/SoSensorManager.h>
#include <gtest/gtest.h>

#include <sys/time.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

double clockSeconds = 1000.0;

}  // namespace

// Coin reads the time of day here (SbTime::getTimeOfDay), so this clock is
// the pacer's and its alarm's; defined in the executable, it comes before
// the C library's for every library loaded.
extern "C" int gettimeofday(struct timeval *__restrict tv, void *__restrict) noexcept {
    const double whole = std::floor(clockSeconds);
    tv->tv_sec = static_cast<time_t>(whole);
    tv->tv_usec = static_cast<suseconds_t>(std::lround((clockSeconds - whole) * 1e6));
    if (tv->tv_usec == 1000000) {
        ++tv->tv_sec;
        tv->tv_usec = 0;
    }
    return 0;
}

namespace {

constexpr double kStepSeconds = 0.00025;  // the clock's steps while a test runs
constexpr double kRefreshHz = 60.0;       // the screen's

// Ticks every `interval` seconds from `from` on, `count` of them.
std::vector<double> evenTicks(double from, double interval, int count) {
    std::vector<double> ticks;
    for (int i = 0; i < count; ++i) ticks.push_back(from + i * interval);
    return ticks;
}

// As a timer on a busy machine fires them: each expiry late by up to three
// intervals, some in bunches, a late one dropped when the next is due.
std::vector<double> busyTicks(double from, double interval, int count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> lateness(0.0, 3.0 * interval);
    std::vector<double> ticks;
    for (int i = 0; i < count; ++i) {
        const double at = from + i * interval + (random() % 4 == 0 ? lateness(random) : 0.0);
        if (ticks.empty() || at > ticks.back()) ticks.push_back(at);
    }
    return ticks;
}

// The longest time without a tick from `from` on.
double largestGap(double from, const std::vector<double> &ticks) {
    double gap = 0.0, last = from;
    for (double tick : ticks) {
        gap = std::max(gap, tick - last);
        last = tick;
    }
    return gap;
}

double medianInterval(const std::vector<double> &times) {
    if (times.size() < 2) return std::numeric_limits<double>::quiet_NaN();
    std::vector<double> intervals;
    for (size_t i = 1; i < times.size(); ++i) intervals.push_back(times[i] - times[i - 1]);
    std::nth_element(intervals.begin(), intervals.begin() + intervals.size() / 2, intervals.end());
    return intervals[intervals.size() / 2];
}

// A pacer for a 60 Hz screen. A frame held back is drawn when the pacer's
// alarm asks for it, as the viewer's redraw asks the pacer again.
class FramePacerTest : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }

    // A new pacer, with nothing asked of it yet.
    void fresh() {
        requests.clear();
        changes.clear();
        lateness.clear();
        frames.clear();
        pacer = std::make_unique<FramePacer>(drawLater, this);
    }

    // A request for a frame now, as a change of the scene makes one.
    void request() {
        const bool starts = pacer->frameMayStart(kRefreshHz);
        requests.push_back({clockSeconds, starts});
        if (!starts) return;
        frames.push_back(clockSeconds);
        // The frame is drawn now: the clock moves on by its cost, and the
        // world's ticks due meanwhile wait for it.
        if (frameCost > 0.0) {
            clockSeconds += frameCost;
            pacer->frameDrawn(SbTime(frameCost));
        }
    }

    static void drawLater(void *self, SoSensor *) { static_cast<FramePacerTest *>(self)->request(); }

    // Runs the clock to `until`, the world ticking at the given moments (in
    // order) and Coin's timer queue processed at each step.
    void run(double until, const std::vector<double> &ticks = {}) {
        size_t next = 0;
        while (clockSeconds < until) {
            clockSeconds += kStepSeconds;
            SoDB::getSensorManager()->processTimerQueue();
            for (; next < ticks.size() && ticks[next] <= clockSeconds + 1e-9; ++next) {
                lateness.push_back(clockSeconds - ticks[next]);
                changes.push_back(clockSeconds);
                request();
            }
        }
    }

    // Requests let wait although a whole refresh period had passed since the
    // last frame started; each is a period with a change but no frame.
    std::vector<double> requestsHeldTooLong() const {
        std::vector<double> held;
        double lastFrame = -std::numeric_limits<double>::infinity();
        for (const Request &request : requests) {
            if (request.starts)
                lastFrame = request.at;
            else if (request.at - lastFrame >= period * (1.0 + 1e-6))
                held.push_back(request.at - lastFrame);
        }
        return held;
    }

    std::unique_ptr<FramePacer> pacer;
    const double period = 1.0 / kRefreshHz;
    struct Request {
        double at;
        bool starts;  // a frame
    };
    std::vector<Request> requests;  // the alarm's included
    std::vector<double> changes;   // the world's ticks
    std::vector<double> lateness;  // of each tick, seconds after it was due
    std::vector<double> frames;    // starts
    double frameCost = 0.0;        // seconds each frame takes to draw
};

// Worlds that change faster and slower than the screen refreshes: a frame
// starts in every refresh period with a change, and no more frames start
// than the screen shows.
TEST_F(FramePacerTest, AFrameInEveryRefreshPeriodWithAChangeAndNoMore) {
    constexpr unsigned kSeed = 20261221;  // the busy timer's; printed on failure
    struct World {
        std::string name;
        std::vector<double> ticks;  // from 0, over two seconds
    };
    const World worlds[] = {
        {"200 ticks a second", evenTicks(0.0, 0.005, 400)},
        {"50 ticks a second", evenTicks(0.0, 0.02, 100)},
        {"61 ticks a second", evenTicks(0.0, 1.0 / 61, 122)},
        {"1000 ticks a second", evenTicks(0.0, 0.001, 2000)},
        {"200 ticks a second on a busy machine, seed " + std::to_string(kSeed), busyTicks(0.0, 0.005, 400, kSeed)},
        {"50 ticks a second on a busy machine, seed " + std::to_string(kSeed), busyTicks(0.0, 0.02, 100, kSeed)},
    };
    for (const World &world : worlds) {
        SCOPED_TRACE(world.name);
        fresh();
        const double start = clockSeconds + kStepSeconds, seconds = 2.0;
        std::vector<double> ticks = world.ticks;
        for (double &tick : ticks) tick += start;
        run(start + seconds, ticks);

        const std::vector<double> held = requestsHeldTooLong();
        EXPECT_TRUE(held.empty()) << std::fixed << std::setprecision(2) << held.size() << " of " << requests.size()
                                  << " requests were held back a whole refresh period or more after the last "
                                     "frame started (the first after "
                                  << (held.empty() ? 0.0 : 1000.0 * held[0]) << " ms); " << frames.size()
                                  << " frames in " << seconds << " s at " << 1.0 / period << " Hz";
        EXPECT_LE(frames.size(), seconds / period + 1) << "more frames than the screen shows";
        // A world that changes in every refresh period gets a frame in each:
        // frames kept on the grid of refresh periods, not drifting to a
        // longer interval (each a period after the last one was drawn).
        if (largestGap(start, ticks) < period) {
            EXPECT_GE(frames.size(), seconds / period - 1)
                << std::fixed << std::setprecision(2) << "fewer frames than the screen shows, " << frames.size()
                << " in " << seconds << " s at " << 1.0 / period << " Hz, while the world changes faster: median "
                << "interval " << 1000.0 * medianInterval(frames) << " ms, the refresh period "
                << 1000.0 * period << " ms";
        }
    }
}

// Frames dearer than a step, up to two: the world's timer drops an expiry
// it is late for by a whole interval, so no tick may wait that long behind
// a frame (one started just after a tick delays the next by its cost less
// an interval), and frames still come, at least one in four of their costs.
TEST_F(FramePacerTest, FramesDearerThanAStepLeaveTheBeatWhole) {
    struct Case {
        const char *name;
        double interval;  // the world's timer, seconds
        double cost;      // of each frame, seconds
    };
    const Case cases[] = {
        {"waves (50 ticks a second), frames of 1.5 intervals", 0.02, 0.03},
        {"waves, frames of 1.9 intervals", 0.02, 0.038},
        {"particles (200 ticks a second), frames of 1.5 intervals", 0.005, 0.0075},
        {"particles, frames of 1.9 intervals", 0.005, 0.0095},
        {"waves, frames of half an interval", 0.02, 0.01},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        frameCost = c.cost;
        const double start = clockSeconds + kStepSeconds, seconds = 2.0;
        const int count = static_cast<int>(seconds / c.interval);
        run(start + seconds, evenTicks(start, c.interval, count));

        ASSERT_FALSE(lateness.empty());
        const double latest = *std::max_element(lateness.begin(), lateness.end());
        EXPECT_LT(latest, c.interval) << std::fixed << std::setprecision(2) << "a tick waited "
                                      << 1000.0 * latest << " ms behind a frame of " << 1000.0 * c.cost
                                      << " ms: the timer would drop the expiry; " << frames.size() << " frames";
        EXPECT_GE(frames.size(), seconds / (4.0 * std::max(c.cost, period)))
            << frames.size() << " frames in " << seconds << " s of frames costing " << 1000.0 * c.cost << " ms";
    }
}

// When the world stops (p), the last change is drawn, however many requests
// the pacer was holding when it came, and within two refresh periods.
TEST_F(FramePacerTest, TheLastChangeBeforeAPauseIsDrawn) {
    // Ticks 5 ms apart from just after a frame: the 1st to 3rd are held.
    for (int heldAtPause = 0; heldAtPause <= 3; ++heldAtPause) {
        SCOPED_TRACE(std::to_string(heldAtPause) + " requests held when the world stops");
        fresh();
        const double start = clockSeconds;
        run(start + 0.5);  // a pause before: the next request is let through
        request();
        ASSERT_EQ(frames.size(), 1u);
        run(clockSeconds + 1.0, evenTicks(clockSeconds + 0.005, 0.005, heldAtPause));

        ASSERT_EQ(changes.size(), static_cast<size_t>(heldAtPause));
        const double lastChange = changes.empty() ? requests.front().at : changes.back();
        EXPECT_GE(frames.back(), lastChange)
            << std::fixed << std::setprecision(2) << "the last change, at +" << 1000.0 * (lastChange - start)
            << " ms, is not drawn; the last frame started at +" << 1000.0 * (frames.back() - start) << " ms";
        EXPECT_LE(frames.back() - lastChange, 2.0 * period + kStepSeconds);
    }
}

// A clock set back (by the user, or NTP) leaves the last frame's start in the
// future; the next change is drawn at once, not once the clock is back there.
TEST_F(FramePacerTest, AClockSetBackHoldsNoFrame) {
    run(clockSeconds + 1.0, evenTicks(clockSeconds + kStepSeconds, 0.005, 200));
    clockSeconds -= 60.0;
    const size_t before = frames.size();
    request();
    EXPECT_EQ(frames.size(), before + 1) << "the first change after the clock was set back is held";
}

// And from then on frames keep to the refresh again: the grid of refresh
// periods restarts rather than staying ahead of the clock, where every
// change would be drawn.
TEST_F(FramePacerTest, AfterAClockSetBackFramesKeepToTheRefresh) {
    run(clockSeconds + 1.0, evenTicks(clockSeconds + kStepSeconds, 0.005, 200));
    clockSeconds -= 60.0;
    const size_t before = frames.size();
    const double seconds = 1.0;
    run(clockSeconds + seconds, evenTicks(clockSeconds + kStepSeconds, 0.005, 200));
    EXPECT_LE(frames.size() - before, seconds / period + 1)
        << "frames in the second after the clock was set back: more than the screen shows";
}

}  // namespace
