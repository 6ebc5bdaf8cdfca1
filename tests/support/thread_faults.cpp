#include "support/thread_faults.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace thread_faults {
namespace {

std::atomic<bool> refusing{false};
// Only one start is refused, then they go on.
std::atomic<bool> onlyOne{false};
// Starts still let through before the refusal takes hold.
std::atomic<int> stillAllowed{0};
std::atomic<int> refused{0};
std::atomic<int> asked{0};
// The preloaded library's switches (see the header).
const char* refusalFile = nullptr;
int refusedAfter = -1;
const char* startLog = nullptr;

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

// Whether the start numbered `start` (from 1) is refused.
bool refuses(int start) {
    if (refusalFile && ::access(refusalFile, F_OK) == 0) return true;
    if (refusedAfter >= 0 && start > refusedAfter) return true;
    if (!refusing.load()) return false;
    // Counted down to below zero: the allowance is spent.
    if (stillAllowed.fetch_sub(1) > 0) return false;
    // Of one refusal, only the first start past the allowance.
    return !onlyOne.load() || refusing.exchange(false);
}

// One line of the start log, written whole with the system's own calls.
void logStart(bool wasRefused, int start) {
    if (!startLog) return;
    char line[32];
    const int length =
        std::snprintf(line, sizeof line, "%s %d\n", wasRefused ? "refused" : "started", start);
    const int fd = ::open(startLog, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (::write(fd, line, std::size_t(length)) < 0) {
        // Nothing to be done: the test that reads the log finds the line missing.
    }
    ::close(fd);
}

__attribute__((constructor)) void armFromEnvironment() {
    refusalFile = std::getenv("CUTOUT_THREAD_FAULT_FILE");
    if (const char* after = std::getenv("CUTOUT_THREAD_FAULT_AFTER"))
        refusedAfter = std::atoi(after);
    startLog = std::getenv("CUTOUT_THREAD_START_LOG");
}

void arm(int allowed, bool one) {
    refused.store(0);
    stillAllowed.store(allowed);
    onlyOne.store(one);
    refusing.store(true);
}

} // namespace

void refuse(int allowed) {
    arm(allowed, false);
}

void refuseOne(int allowed) {
    arm(allowed, true);
}

void allow() {
    refusing.store(false);
}

int refusals() {
    return refused.load();
}

int starts() {
    return asked.load();
}

} // namespace thread_faults

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) {
    const int number = thread_faults::asked.fetch_add(1) + 1;
    if (thread_faults::refuses(number)) {
        thread_faults::refused.fetch_add(1);
        thread_faults::logStart(true, number);
        return EAGAIN;
    }
    thread_faults::logStart(false, number);
    return thread_faults::next()(thread, attributes, start, argument);
}
