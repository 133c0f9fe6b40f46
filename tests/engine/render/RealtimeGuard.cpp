/*
 * Puts counting wrappers in front of the process's lock, wait, sleep, I/O and allocation
 * functions. A thread sets its own flag with enterRealtime; from then on each wrapper it enters
 * calls note, which raises a shared counter and keeps the first name, and then forwards to the
 * real function, so behaviour is unchanged. Threads without the flag pass through uncounted. The
 * counter and name are shared by all threads, so a test resets them before the marked work starts
 * and reads them once that thread has been joined.
 */
#include "engine/render/RealtimeGuard.h"

#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/select.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro, Clang through __has_feature. The Clang test is
// nested because a compiler without __has_feature could not parse the call.
#define TONLARK_GUARD_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TONLARK_GUARD_MALLOC 0
#endif
#endif
#ifndef TONLARK_GUARD_MALLOC
#define TONLARK_GUARD_MALLOC 1
#endif

namespace {

// Constant-initialised, like the two atomics below, so that a wrapper can read it even before
// static constructors have run.
thread_local bool realtime = false;
std::atomic<int> violations{0};
// Holds pointers to string literals, so recording a name copies and allocates nothing.
std::atomic<const char*> firstViolation{""};

// Runs inside malloc and the lock functions, so it must not allocate or lock itself; either would
// call back into a wrapper.
inline void note(const char* what) {
    if (realtime) {
        // The increment returns the old count, so exactly one call after a reset sees 0 and stores
        // its name, even when several marked threads race.
        if (violations.fetch_add(1, std::memory_order_relaxed) == 0) {
            firstViolation.store(what, std::memory_order_relaxed);
        }
    }
}

// The next definition of `name` after this binary's (the C library's, or a sanitizer's).
template <typename F>
F next(std::atomic<F>& cache, const char* name) {
    // Two threads may both find the cache empty; they then look up and store the same address, so
    // no lock is needed.
    F f = cache.load(std::memory_order_acquire);
    if (f == nullptr) {
        // RTLD_NEXT skips this binary's own definition. A plain lookup could return the wrapper,
        // which would then call itself without end.
        f = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
        cache.store(f, std::memory_order_release);
    }
    return f;
}

// Parameters and arguments arrive in parentheses so that their commas stay within one macro
// argument. The name is noted before the lookup, so it comes first even if dlsym itself enters
// another wrapper.
#define TONLARK_FORWARD(ret, name, params, args)       \
    extern "C" ret name params {                      \
        note(#name);                                  \
        static std::atomic<ret(*) params> real{nullptr}; \
        return next(real, #name) args;                \
    }

}  // namespace

// Locks and waits.
TONLARK_FORWARD(int, pthread_mutex_lock, (pthread_mutex_t * m), (m))
TONLARK_FORWARD(int, pthread_mutex_trylock, (pthread_mutex_t * m), (m))
TONLARK_FORWARD(int, pthread_mutex_unlock, (pthread_mutex_t * m), (m))
TONLARK_FORWARD(int, pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l))
TONLARK_FORWARD(int, pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l))
TONLARK_FORWARD(int, pthread_spin_lock, (pthread_spinlock_t * l), (l))
TONLARK_FORWARD(int, pthread_cond_wait, (pthread_cond_t * c, pthread_mutex_t* m), (c, m))
TONLARK_FORWARD(int, pthread_cond_timedwait, (pthread_cond_t * c, pthread_mutex_t* m, const struct timespec* t),
                (c, m, t))
TONLARK_FORWARD(int, pthread_cond_signal, (pthread_cond_t * c), (c))
TONLARK_FORWARD(int, pthread_cond_broadcast, (pthread_cond_t * c), (c))
TONLARK_FORWARD(int, pthread_join, (pthread_t t, void** r), (t, r))
TONLARK_FORWARD(int, sem_wait, (sem_t * s), (s))
TONLARK_FORWARD(int, sem_timedwait, (sem_t * s, const struct timespec* t), (s, t))
TONLARK_FORWARD(int, sem_post, (sem_t * s), (s))
// Blocking system calls.
TONLARK_FORWARD(int, nanosleep, (const struct timespec* d, struct timespec* r), (d, r))
TONLARK_FORWARD(int, clock_nanosleep, (clockid_t c, int f, const struct timespec* d, struct timespec* r),
                (c, f, d, r))
TONLARK_FORWARD(int, usleep, (useconds_t u), (u))
TONLARK_FORWARD(unsigned, sleep, (unsigned s), (s))
TONLARK_FORWARD(int, sched_yield, (), ())
TONLARK_FORWARD(ssize_t, read, (int fd, void* b, size_t n), (fd, b, n))
TONLARK_FORWARD(ssize_t, write, (int fd, const void* b, size_t n), (fd, b, n))
TONLARK_FORWARD(int, poll, (struct pollfd * f, nfds_t n, int t), (f, n, t))
TONLARK_FORWARD(int, select, (int n, fd_set* r, fd_set* w, fd_set* e, struct timeval* t), (n, r, w, e, t))

#if TONLARK_GUARD_MALLOC
extern "C" {
// The C library's own entry points. They are called directly because dlsym may allocate, which
// would lead straight back into malloc.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
    note("malloc");
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    note("calloc");
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    note("realloc");
    return __libc_realloc(p, n);
}
void free(void* p) {
    note("free");
    __libc_free(p);
}
void* aligned_alloc(size_t alignment, size_t n) {
    note("aligned_alloc");
    return __libc_memalign(alignment, n);
}
void* memalign(size_t alignment, size_t n) {
    note("memalign");
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    note("posix_memalign");
    void* p = __libc_memalign(alignment, n);
    // The error is the return value, and the caller's pointer is left untouched.
    if (p == nullptr) return 12;  // ENOMEM
    *out = p;
    return 0;
}
}
#endif

// The C++ allocator, in every form.
namespace {
// Notes itself before calling malloc, so a single new counts twice where malloc is trapped, yet
// the first name recorded is "operator new".
void* allocate(std::size_t n, std::size_t alignment, bool nothrow) {
    note("operator new");
    // malloc(0) may return null, which would look like a failure here, while operator new must
    // return a non-null pointer even for size 0.
    if (n == 0) n = 1;
    // aligned_alloc expects a multiple of the alignment, so the size is rounded up: 100 bytes at
    // alignment 64 become (100 + 63) / 64 * 64 = 128.
    void* p = alignment <= alignof(std::max_align_t)
                  ? std::malloc(n)
                  : std::aligned_alloc(alignment, (n + alignment - 1) / alignment * alignment);
    // The nothrow operators are noexcept, so an exception leaving them would end the program; they
    // return null instead.
    if (p == nullptr && !nothrow) throw std::bad_alloc();
    return p;
}
// Serves every delete form, because free accepts memory from both malloc and aligned_alloc and
// needs neither size nor alignment.
void release(void* p) {
    note("operator delete");
    std::free(p);
}
constexpr std::size_t kPlain = alignof(std::max_align_t);
}  // namespace

void* operator new(std::size_t n) { return allocate(n, kPlain, false); }
void* operator new[](std::size_t n) { return allocate(n, kPlain, false); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, kPlain, true); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, kPlain, true); }
void* operator new(std::size_t n, std::align_val_t a) { return allocate(n, static_cast<std::size_t>(a), false); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocate(n, static_cast<std::size_t>(a), false); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(n, static_cast<std::size_t>(a), true);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(n, static_cast<std::size_t>(a), true);
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }

namespace tonlark::test {

// A plain flag, not a depth count: one leaveRealtime ends the marking however often it was
// entered.
void enterRealtime() { realtime = true; }
void leaveRealtime() { realtime = false; }
int realtimeViolations() { return violations.load(); }
const char* firstRealtimeViolation() { return firstViolation.load(); }
// The two stores are separate. A violation landing between them would stay counted but lose its
// name, so no marked thread should be running.
void resetRealtimeViolations() {
    violations.store(0);
    firstViolation.store("");
}
bool realtimeGuardTrapsMalloc() { return TONLARK_GUARD_MALLOC != 0; }

}  // namespace tonlark::test
