/*
 * Keeps one flag and one second for the whole executable; the wrapper answers from them while
 * pinned and otherwise asks the real clock.
 */
#include "tests/support/PinnedClock.h"

namespace {

bool pinned = false;
std::time_t pinnedSeconds = 0;

}  // namespace

extern "C" std::time_t __real_time(std::time_t *t);

extern "C" std::time_t __wrap_time(std::time_t *t) {
    if (!pinned)
        return __real_time(t);
    if (t)
        *t = pinnedSeconds;
    return pinnedSeconds;
}

PinnedClock::PinnedClock(std::time_t seconds) {
    pinnedSeconds = seconds;
    pinned = true;
}

PinnedClock::~PinnedClock() { pinned = false; }
