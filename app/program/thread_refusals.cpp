#include "program/thread_refusals.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>

// Never instrumented (see app/CMakeLists.txt): a sanitizer's own start-up
// may start a thread through this entry before it may be called itself.

namespace thread_refusals {
namespace {

std::atomic<StartFailure> onStartRefusal{nullptr};
std::atomic<int> startExitCode{1};
std::atomic<int> refusals{0};

using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// The entry behind ours (the C library's, a sanitizer's or a test's stand-in),
// looked up at the first call; no function-local static, for the reason above.
std::atomic<void*> found{nullptr};

CreateFunction next() {
    void* function = found.load(std::memory_order_relaxed);
    if (!function) {
        function = ::dlsym(RTLD_NEXT, "pthread_create");
        found.store(function, std::memory_order_relaxed);
    }
    return reinterpret_cast<CreateFunction>(function);
}

void refused() {
    refusals.fetch_add(1);
    // Only the first refusal of the start tells; another met meanwhile on
    // another thread waits for the end like the rest of the process.
    const StartFailure failure = onStartRefusal.exchange(nullptr);
    if (!failure) return;
    failure();
    std::_Exit(startExitCode.load());
}

} // namespace

void endStartOnRefusal(StartFailure failure, int exitCode) {
    startExitCode.store(exitCode);
    onStartRefusal.store(failure);
}

void startIsOver() {
    onStartRefusal.store(nullptr);
}

bool anyRefused() {
    return refusals.load() > 0;
}

} // namespace thread_refusals

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) {
    const int answer = thread_refusals::next()(thread, attributes, start, argument);
    if (answer != 0) thread_refusals::refused();
    return answer;
}
