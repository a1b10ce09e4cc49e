#pragma once
// The worlds seed rand() from time(). Linked with -Wl,--wrap=time (the
// kestrel_pinned_clock library), every call of time() in the executable
// comes here: the real clock unless a PinnedClock is alive, so that a start
// can be predicted exactly, whenever the test runs.

#include <ctime>

class PinnedClock {
public:
    // The second the recorded starts and digests were worked out for.
    static constexpr std::time_t kSecond = 1700000000;  // since the epoch

    // time() answers seconds until this object goes; pins do not nest.
    explicit PinnedClock(std::time_t seconds = kSecond);
    ~PinnedClock();
    PinnedClock(const PinnedClock &) = delete;
    PinnedClock &operator=(const PinnedClock &) = delete;
};
