#pragma once
// Counts the C++ heap allocations of the whole process (every operator new
// and delete, Coin's included), so a test can tell whether memory is still
// being taken after a warm-up.

class AllocationCounter {
public:
    static long live();   // allocations not yet freed
    static long calls();  // operator new calls since the process started
};
