// Preloaded into the real program by program_host (LD_PRELOAD), it stands in
// for a machine with a processor for each of many threads that allocate at
// once. Before the program starts, the C library's allocator is let make
// eight arenas per such processor, as it would there. As the program starts
// its first thread, the number of threads that
//   CUTOUT_ALLOCATING_THREADS
// names allocate a block each, all at the same time, and end: the allocator
// gives each a new arena (unless the program has capped them meanwhile),
// which stays for the program's later threads, as their own would. Built
// without the sanitizers: it stands in front of the C library's
// pthread_create.
#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace {

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

constexpr int kMostThreads = 256;
// Enough stack for a malloc; the threads' own stacks need not take room.
constexpr size_t kStackBytes = 256 * 1024;

std::atomic<bool> crowded{false};
std::atomic<int> allocated{0};
std::atomic<bool> released{false};

void* allocateAndWait(void*) {
    void* block = std::malloc(64);
    allocated.fetch_add(1);
    // Holding its arena until every other thread has one of its own: an
    // arena a thread leaves is the next thread's.
    while (!released.load())
        sched_yield();
    std::free(block);
    return nullptr;
}

int wantedThreads() {
    const char* text = std::getenv("CUTOUT_ALLOCATING_THREADS");
    return std::min(text ? std::atoi(text) : 0, kMostThreads);
}

// Before main: the allocator's own limit on a machine of that many processors.
__attribute__((constructor)) void allowAnArenaEach() {
    const int wanted = wantedThreads();
    if (wanted > 0) mallopt(M_ARENA_MAX, 8 * wanted);
}

void crowd(Create create) {
    const int wanted = wantedThreads();
    if (wanted <= 0) return;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kStackBytes);
    pthread_t threads[kMostThreads];
    int started = 0;
    for (int i = 0; i < wanted; ++i)
        if (create(&threads[started], &attributes, allocateAndWait, nullptr) == 0) ++started;
    pthread_attr_destroy(&attributes);
    while (allocated.load() < started)
        sched_yield();
    released.store(true);
    for (int i = 0; i < started; ++i)
        pthread_join(threads[i], nullptr);
}

} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) {
    static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (!crowded.exchange(true)) crowd(real);
    return real(thread, attributes, start, argument);
}
