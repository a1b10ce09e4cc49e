// The proof of particles/RoundedTrig.h over the whole domain the collision
// uses: roundedAcos on every float in [-1, 1], and roundedCos and roundedSin
// on every angle that roundedAcos returns, each against GNU MPFR's correctly
// rounded result at 24 bits. acos falls as x rises, so the angles come in
// order and each is checked once, where it first appears. Prints each
// mismatch (input, result, MPFR's, and how near halfway between two floats
// the exact value lies), the counts and the time.
//
//   kestrel_trig_check [--threads N] [--every K]
// --every K checks every K-th float of [-1, 1] only (a quick look; the proof
// is K = 1, the default).

#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "particles/RoundedTrig.h"

namespace {

// The floats of [-1, 1] in rising order: -1 ... -0, then +0 ... 1.
constexpr std::uint32_t kOneBits = 0x3f800000u;
constexpr std::uint64_t kHalfCount = std::uint64_t{kOneBits} + 1;
constexpr std::uint64_t kCount = 2 * kHalfCount;

float inputAt(std::uint64_t i) {
    if (i < kHalfCount)
        return std::bit_cast<float>(0x80000000u | static_cast<std::uint32_t>(kOneBits - i));
    return std::bit_cast<float>(static_cast<std::uint32_t>(i - kHalfCount));
}

enum Function { kAcos, kCos, kSin, kFunctionCount };
const char *const kNames[kFunctionCount] = {"acos", "cos", "sin"};

using MpfrFunction = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
const MpfrFunction kReference[kFunctionCount] = {mpfr_acos, mpfr_cos, mpfr_sin};

std::mutex printing;

struct Counts {
    std::uint64_t checked[kFunctionCount] = {};
    std::uint64_t mismatches[kFunctionCount] = {};
};

class Checker {
public:
    Checker() {
        mpfr_inits2(24, in_, out_, static_cast<mpfr_ptr>(nullptr));
        mpfr_inits2(200, exact_, mid_, static_cast<mpfr_ptr>(nullptr));
    }
    ~Checker() {
        mpfr_clears(in_, out_, exact_, mid_, static_cast<mpfr_ptr>(nullptr));
    }

    void check(Function f, float x, float got, Counts &counts) {
        ++counts.checked[f];
        mpfr_set_flt(in_, x, MPFR_RNDN);
        kReference[f](out_, in_, MPFR_RNDN);
        const float want = mpfr_get_flt(out_, MPFR_RNDN);
        if (std::bit_cast<std::uint32_t>(got) == std::bit_cast<std::uint32_t>(want))
            return;
        ++counts.mismatches[f];
        report(f, x, got, want);
    }

private:
    // How far the exact value lies from halfway between got and want, in
    // units of the float spacing there: the smaller, the harder.
    void report(Function f, float x, float got, float want) {
        mpfr_set_flt(mid_, got, MPFR_RNDN);
        mpfr_add_d(mid_, mid_, want, MPFR_RNDN);
        mpfr_div_2ui(mid_, mid_, 1, MPFR_RNDN);
        kReference[f](exact_, in_, MPFR_RNDN);
        mpfr_sub(exact_, exact_, mid_, MPFR_RNDN);
        mpfr_abs(exact_, exact_, MPFR_RNDN);
        const double spacing = static_cast<double>(want) - static_cast<double>(got);
        const double off = mpfr_get_d(exact_, MPFR_RNDN) / (spacing < 0 ? -spacing : spacing);
        std::lock_guard<std::mutex> lock(printing);
        std::printf("%s mismatch: x = %a (0x%08x) gives %a (0x%08x), MPFR %a (0x%08x); exact value %.3g "
                    "of a float spacing from halfway\n",
                    kNames[f], x, std::bit_cast<std::uint32_t>(x), got, std::bit_cast<std::uint32_t>(got),
                    want, std::bit_cast<std::uint32_t>(want), off);
    }

    mpfr_t in_, out_, exact_, mid_;
};

// Inputs [begin, end) with stride every; the angle before begin is the one
// its predecessor gives, so that a run of equal angles split between two
// chunks is still checked once only.
void checkChunk(std::uint64_t begin, std::uint64_t end, std::uint64_t every, Counts &counts) {
    Checker checker;
    std::uint32_t previous = begin >= every ? std::bit_cast<std::uint32_t>(roundedAcos(inputAt(begin - every)))
                                            : 0xffffffffu;
    for (std::uint64_t i = begin; i < end; i += every) {
        const float x = inputAt(i);
        const float theta = roundedAcos(x);
        checker.check(kAcos, x, theta, counts);
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(theta);
        if (bits == previous)
            continue;
        previous = bits;
        checker.check(kCos, theta, roundedCos(theta), counts);
        checker.check(kSin, theta, roundedSin(theta), counts);
    }
}

}  // namespace

int main(int argc, char **argv) {
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::uint64_t every = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            threads = static_cast<unsigned>(std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--every") == 0 && i + 1 < argc) {
            every = std::strtoull(argv[++i], nullptr, 10);
        } else {
            std::fprintf(stderr, "usage: %s [--threads N] [--every K]\n", argv[0]);
            return 2;
        }
    }
    if (threads < 1 || every < 1) {
        std::fprintf(stderr, "usage: %s [--threads N] [--every K]\n", argv[0]);
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    // Many more chunks than threads, taken in turn, so that the slow and the
    // quick parts of the domain even out between the threads.
    const std::uint64_t chunkCount = std::uint64_t{threads} * 64;
    const std::uint64_t steps = (kCount + every - 1) / every;
    std::atomic<std::uint64_t> next{0};
    std::vector<Counts> counts(threads);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (std::uint64_t c; (c = next++) < chunkCount;) {
                const std::uint64_t begin = steps * c / chunkCount * every;
                const std::uint64_t end = std::min(kCount, steps * (c + 1) / chunkCount * every);
                checkChunk(begin, end, every, counts[t]);
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    Counts total;
    for (const Counts &c : counts)
        for (int f = 0; f < kFunctionCount; ++f) {
            total.checked[f] += c.checked[f];
            total.mismatches[f] += c.mismatches[f];
        }
    std::uint64_t mismatches = 0;
    for (int f = 0; f < kFunctionCount; ++f) {
        std::printf("%-4s %llu inputs checked, %llu mismatches\n", kNames[f],
                    static_cast<unsigned long long>(total.checked[f]),
                    static_cast<unsigned long long>(total.mismatches[f]));
        mismatches += total.mismatches[f];
    }
    std::printf("%s: %llu mismatches in %.1f s on %u threads\n", every == 1 ? "whole domain" : "sample",
                static_cast<unsigned long long>(mismatches), seconds, threads);
    return mismatches == 0 ? 0 : 1;
}
