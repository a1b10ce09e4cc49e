// MinGW's time() is an inline call of msvcrt's _time64, made through its
// import pointer __imp__time64, so --wrap=time alone never sees the worlds'
// calls. Wrapping the pointer as well (and _time64 for direct calls) brings
// them to the pinned clock (tests/support/PinnedClock.h) as on Linux.

#include <ctime>

extern "C" std::time_t __wrap_time(std::time_t *t);

extern "C" __time64_t __wrap__time64(__time64_t *t) { return __wrap_time(t); }

extern "C" __time64_t (*__wrap___imp__time64)(__time64_t *) = __wrap__time64;
