// Preloaded into a program under test by the scaled scenarios: time()
// always answers the same second, so every run seeds the same random scene
// and the pictures of two runs can be compared.
#include <sys/types.h>

extern "C" time_t time(time_t *out) {
    const time_t fixed = 1700000000;  // any fixed second does
    if (out) *out = fixed;
    return fixed;
}
