// Writes the record the digest test compares against: the header, then one
// line per world. Usage: state_digest <record file>

#include <cstdio>

#include <Inventor/SoDB.h>

#include "tests/digest/StateDigest.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <record file>\n", argv[0]);
        return 2;
    }
    SoDB::init();
    FILE *record = std::fopen(argv[1], "w");
    if (!record) {
        std::perror(argv[1]);
        return 1;
    }
    std::fputs(kRecordHeader, record);
    for (const auto &worlds : {particleWorlds(), rainWorlds()})
        for (const DigestedWorld &world : worlds)
            std::fprintf(record, "%s %s\n", world.name.c_str(), world.digests().c_str());
    return std::fclose(record) == 0 ? 0 : 1;
}
