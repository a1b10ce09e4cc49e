// The C runtimes' rand() differ: msvcrt's is a linear congruential generator
// with RAND_MAX 32767, glibc's an additive feedback generator (its TYPE_3:
// r[i] = r[i-3] + r[i-31], seeded through 16807 * r mod 2^31 - 1, the first
// 310 results discarded) with RAND_MAX 2^31 - 1, of which the worlds keep
// the top 15 bits. Linked with --wrap=rand and --wrap=srand, a test under
// Windows draws glibc's r in 0..32767 for each seed, so the worlds' results
// can be held to the very digests recorded on Linux: what still differs is
// arithmetic, not the generator.

#include <cstdint>

namespace {

// The last 31 values; each new one is the sum of two of them, written over
// the one at front, the other being rear, three places behind.
std::uint32_t ring[31];
int front = 3;
int rear = 0;

void seed(unsigned value) {
    std::int32_t word = value == 0 ? 1 : std::int32_t(value);
    ring[0] = std::uint32_t(word);
    for (int i = 1; i < 31; ++i) {
        // 16807 * word mod (2^31 - 1), by Schrage's method as glibc does it.
        const std::int32_t hi = word / 127773;
        const std::int32_t lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0) word += 2147483647;
        ring[i] = std::uint32_t(word);
    }
    front = 3;
    rear = 0;
}

std::uint32_t draw() {
    ring[front] += ring[rear];
    const std::uint32_t value = ring[front] >> 1;
    front = (front + 1) % 31;
    rear = (rear + 1) % 31;
    return value;
}

void seedAndDiscard(unsigned value) {
    seed(value);
    for (int i = 0; i < 310; ++i) draw();
}

bool seeded = false;

}  // namespace

extern "C" void __wrap_srand(unsigned value) {
    seedAndDiscard(value);
    seeded = true;
}

// What the worlds make of glibc's value where RAND_MAX is 2^31 - 1.
extern "C" int __wrap_rand() {
    if (!seeded) __wrap_srand(1);
    return int(draw() >> 16);
}
