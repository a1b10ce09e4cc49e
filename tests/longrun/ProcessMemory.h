#pragma once
// What the process holds in memory, read from the kernel and the C library.

class ProcessMemory {
public:
    static long peakResidentKiB();  // VmHWM: the most resident memory so far
    static long residentKiB();      // VmRSS: resident memory now
    // Bytes the C library's heap has handed out and not yet taken back; 0
    // where the allocator is not glibc's (under ASan).
    static long heapInUseBytes();
};
