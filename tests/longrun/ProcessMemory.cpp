/*
 * Reads the process's own memory figures afresh on each call: resident sizes by scanning
 * /proc/self/status for a named line, heap use from glibc's allocator statistics.
 */
#include "tests/longrun/ProcessMemory.h"

#include <malloc.h>

#include <cstdio>
#include <cstring>

namespace {

// The value in KiB of one "Name:   123 kB" line of /proc/self/status, or -1.
long statusKiB(const char *name) {
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    const std::size_t length = std::strlen(name);
    char line[256];
    long value = -1;
    while (std::fgets(line, sizeof line, status)) {
        // The colon check keeps a longer name with the same beginning from matching.
        if (std::strncmp(line, name, length) == 0 && line[length] == ':') {
            std::sscanf(line + length + 1, "%ld", &value);
            break;
        }
    }
    std::fclose(status);
    return value;
}

}  // namespace

long ProcessMemory::peakResidentKiB() { return statusKiB("VmHWM"); }
long ProcessMemory::residentKiB() { return statusKiB("VmRSS"); }

long ProcessMemory::heapInUseBytes() {
    const struct mallinfo2 info = mallinfo2();
    // uordblks leaves out blocks the allocator mapped separately; hblkhd adds them.
    return static_cast<long>(info.uordblks + info.hblkhd);
}
