#include "support/thread_faults.h"

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace thread_faults {
namespace {

std::atomic<bool> refusing{false};
// Starts still let through before the refusal takes hold.
std::atomic<int> stillAllowed{0};
std::atomic<int> refused{0};
// The preloaded library's switch: a file that refuses while it exists.
const char* refusalFile = nullptr;

using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// The entry behind ours (the C library's, or a sanitizer's in front of it),
// looked up at the first call. No function-local static: a sanitizer's
// start-up may start a thread before its own guard functions may be called.
std::atomic<void*> found{nullptr};

CreateFunction next() {
    void* function = found.load(std::memory_order_relaxed);
    if (!function) {
        function = ::dlsym(RTLD_NEXT, "pthread_create");
        found.store(function, std::memory_order_relaxed);
    }
    return reinterpret_cast<CreateFunction>(function);
}

bool refuses() {
    if (refusalFile && ::access(refusalFile, F_OK) == 0) return true;
    if (!refusing.load()) return false;
    // Counted down to below zero: the allowance is spent.
    return stillAllowed.fetch_sub(1) <= 0;
}

__attribute__((constructor)) void armFromEnvironment() {
    refusalFile = std::getenv("CUTOUT_THREAD_FAULT_FILE");
}

} // namespace

void refuse(int allowed) {
    refused.store(0);
    stillAllowed.store(allowed);
    refusing.store(true);
}

void allow() {
    refusing.store(false);
}

int refusals() {
    return refused.load();
}

} // namespace thread_faults

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) {
    if (thread_faults::refuses()) {
        thread_faults::refused.fetch_add(1);
        return EAGAIN;
    }
    return thread_faults::next()(thread, attributes, start, argument);
}
