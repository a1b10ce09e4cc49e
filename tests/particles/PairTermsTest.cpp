// The pair terms taken several at a time against the same terms taken one
// entry at a time, to the bit, for lists of every length up to and past a
// few groups (each length ends the groups differently), and the step's
// removal of the particle from its list in the same pass: in 4 lanes and in
// 8, on every processor; and the width taken by default.

#include "particles/PairTerms.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "particles/Length.h"
#include "particles/Particle.h"
#include "tests/support/FloatBits.h"

namespace {

constexpr int kPool = 16;  // other particles; the last stands at p itself
constexpr int kP = -1;     // p's own entry in a case's list

// The pair force written as its definition reads: entry after entry, with
// the project's own length (libCoin's compiled one may fuse its additions).
SbVec3f oneAtATime(const Particle &p, const std::vector<Particle *> &list) {
    SbVec3f sum(0.0f, 0.0f, 0.0f);
    for (const Particle *q : list) {
        const SbVec3f d = p.position - q->position;
        const float r = lengthOf(d);
        if (!(r > 0.0f))
            continue;
        const float r2 = r * r;
        const float r4 = r2 * r2;
        sum = sum + d * ((1.0f / r4 - 1.0f / r2) / r);
    }
    return sum;
}

class PairTerms : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override {
        ASSERT_TRUE(usePairTermLanes(GetParam())) << "no " << GetParam() << " lanes here";
        p.position.setValue(0.3f, -0.7f, 1.1f);
        // Spread 0.1 to 2.5 away on every side, pushed and pulled; the
        // terms differ by orders of magnitude, so that any other order of
        // addition shows in the last bits.
        for (int i = 0; i < kPool - 1; ++i)
            pool[i].position = p.position + SbVec3f(0.37f * (i % 5) - 0.71f, 0.29f * (i % 7) - 0.83f,
                                                    0.23f * (i % 4) - 0.31f + 0.013f * i);
        pool[kPool - 1].position = p.position;
    }
    std::vector<Particle *> listOf(const std::vector<int> &entries) {
        std::vector<Particle *> list;
        for (int i : entries)
            list.push_back(i == kP ? &p : &pool[i]);
        return list;
    }

    void TearDown() override { usePairTermLanes(chosen); }

    const unsigned chosen = pairTermLanes();
    Particle p;
    Particle pool[kPool];
};

TEST_P(PairTerms, EveryListLengthAsOneEntryAtATime) {
    for (int length = 0; length <= 4 * kPool + 3; ++length) {
        SCOPED_TRACE(length);
        std::vector<int> entries;
        for (int k = 0; k < length; ++k)
            entries.push_back((k * 7 + length) % kPool);  // repeats past the pool
        const std::vector<Particle *> list = listOf(entries);
        EXPECT_TRUE(sameBits(sumPairTerms(p, list.data(), list.size()), oneAtATime(p, list)));
    }
}

TEST_P(PairTerms, RemovalLeavesTheOthersInOrderAndTellsOfRuns) {
    struct Case {
        const char *name;
        std::vector<int> entries;
    };
    const Case cases[] = {
        {"empty", {}},
        {"p alone", {kP}},
        {"p first of four", {kP, 0, 1, 2}},
        {"four others", {0, 1, 2, 3}},
        {"p in the middle of six", {0, 1, kP, 2, 3, 4}},
        {"p last of nine", {0, 1, 2, 3, 4, 5, 6, 7, kP}},
        {"p twice", {0, kP, 1, 2, kP, 3, 4, 5, 6}},
        {"p three times, two of them together", {kP, kP, 0, 1, 2, 3, 4, kP, 5, 6, 7, 8, 9}},
        {"a run that p leaves", {0, 1, kP, 1, 2}},
        {"a run already there", {3, 3, 4, 5, 6}},
        {"repeats apart", {1, 2, 1, 2, kP, 1}},
        {"a run at the end, past a group", {0, 1, 2, 3, 4, 5, 6, 7, 8, 8}},
        {"one at p's own position", {14, 15, kP, 13, 12, 11, 10, 9}},
        {"a run across the eighth entry", {0, 1, 2, 3, 4, 5, 6, 7, 7, 8}},
        {"p ninth, between equal entries", {0, 1, 2, 3, 4, 5, 6, 7, kP, 7, 9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Particle *> list = listOf(c.entries);
        std::vector<Particle *> others = list;
        others.erase(std::remove(others.begin(), others.end(), &p), others.end());
        const bool run = std::adjacent_find(others.begin(), others.end()) != others.end();

        bool runLeft = !run;
        const SbVec3f sum = removeAndSumPairTerms(list, p, runLeft);
        EXPECT_TRUE(sameBits(sum, oneAtATime(p, others)));
        EXPECT_EQ(list, others);
        EXPECT_EQ(runLeft, run);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Whether the kernel says AVX runs: the flag Linux lists for the processor,
// which it clears where the system does not keep the AVX registers.
bool linuxListsAvx() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("flags", 0) != 0)
            continue;
        std::istringstream flags(line.substr(line.find(':') + 1));
        std::string flag;
        while (flags >> flag)
            if (flag == "avx")
                return true;
        return false;
    }
    return false;
}
#endif

TEST(PairTermLanes, EightByDefaultWhereAvxRunsElseFour) {
#if defined(__x86_64__) || defined(__i386__)
    const unsigned expected = linuxListsAvx() ? 8 : 4;
#else
    const unsigned expected = 4;
#endif
    EXPECT_EQ(pairTermLanes(), expected);
}

INSTANTIATE_TEST_SUITE_P(Lanes, PairTerms, ::testing::Values(4u, 8u),
                         [](const ::testing::TestParamInfo<unsigned> &info) {
                             return std::to_string(info.param);
                         });

}  // namespace
