#pragma once
// Digests of a world's whole state at checkpoints of a long run, every float
// taken bit for bit, the clock pinned: two builds give the same digests
// exactly when their steps give the same results.

#include <functional>
#include <string>
#include <vector>

struct DigestedWorld {
    std::string name;  // the build row's program name
    // Runs the world from its start and returns its digests, space-separated.
    std::function<std::string()> digests;
};

// One entry per row of the build tables, in table order, then one extra
// particle world denser than any build.
std::vector<DigestedWorld> particleWorlds();
std::vector<DigestedWorld> rainWorlds();

// The record's header, '#' lines; it names the one command that rewrites
// the record.
extern const char *const kRecordHeader;
extern const char *const kRecordCommand;
