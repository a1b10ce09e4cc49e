#pragma once
// The worlds seed rand() from time(). Linked with -Wl,--wrap=time, every
// call of time() in the executable comes here: the real clock unless a test
// has pinned it, so that a start can be predicted exactly.

#include <ctime>

namespace PinnedClock {

void pin(std::time_t seconds);  // since the epoch
void release();

}  // namespace PinnedClock
