#pragma once

namespace tonlark::test {

// Marks the calling thread as real-time. While it is marked, every call it makes to the memory
// allocator (operator new and delete everywhere; malloc and friends except in AddressSanitizer
// builds, whose runtime owns those symbols), to a lock or condition variable, or to a blocking
// system call (sleeps, read, write, poll, select) is counted as a violation.
// The interposed functions live in RealtimeGuard.cpp, which only the test binary links.
void enterRealtime();
void leaveRealtime();

int realtimeViolations();
const char* firstRealtimeViolation();  // the name of the first offending call, or ""
void resetRealtimeViolations();

// Whether malloc, free and friends are trapped in this build.
bool realtimeGuardTrapsMalloc();

}  // namespace tonlark::test
