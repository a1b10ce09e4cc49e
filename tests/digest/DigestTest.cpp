// Every world's whole state at checkpoints of a long run against the record
// in state_digest.txt: any float of any world that moves fails, as does a
// build row with no recorded line or a line with no row. A guard against
// unintended change; what changed is for the other tests to say.

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/digest/StateDigest.h"

namespace {

// World name -> its recorded digests; '#' lines are the header.
std::map<std::string, std::string> readRecord() {
    std::map<std::string, std::string> record;
    std::ifstream in(KESTREL_DIGEST_RECORD);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t space = line.find(' ');
        record[line.substr(0, space)] =
            space == std::string::npos ? std::string() : line.substr(space + 1);
    }
    return record;
}

class StateDigest : public ::testing::Test {
protected:
    void expectAsRecorded(const std::vector<DigestedWorld> &worlds) {
        for (const DigestedWorld &world : worlds) {
            SCOPED_TRACE(world.name);
            const auto recorded = record.find(world.name);
            if (recorded == record.end()) {
                ADD_FAILURE() << world.name << " has no line in " << KESTREL_DIGEST_RECORD
                              << "; record one with: " << kRecordCommand;
                continue;
            }
            EXPECT_EQ(world.digests(), recorded->second)
                << world.name << ": some float of its state moved; if that is meant, "
                << "re-record with: " << kRecordCommand;
        }
    }

    const std::map<std::string, std::string> record = readRecord();
};

TEST_F(StateDigest, ParticleBuildsAsRecorded) { expectAsRecorded(particleWorlds()); }

TEST_F(StateDigest, RainBuildsAsRecorded) { expectAsRecorded(rainWorlds()); }

TEST_F(StateDigest, EveryRecordedLineHasAWorld) {
    ASSERT_FALSE(record.empty()) << "no record at " << KESTREL_DIGEST_RECORD;
    std::map<std::string, std::string> unmatched = record;
    for (const auto &worlds : {particleWorlds(), rainWorlds()})
        for (const DigestedWorld &world : worlds)
            unmatched.erase(world.name);
    for (const auto &line : unmatched)
        ADD_FAILURE() << "the line for " << line.first << " in " << KESTREL_DIGEST_RECORD
                      << " matches no build row";
}

}  // namespace
