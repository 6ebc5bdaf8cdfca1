#include "files/unfinished_files.h"

#include <climits>
#include <csignal>
#include <cstring>

#include <unistd.h>

#include <atomic>

namespace unfinished_files {

namespace {

// A slot's states: free, being filled in, and holding a registered path.
enum : int { kFree = 0, kFilling = 1, kRegistered = 2 };

// Fixed storage the handler can read at any moment: no allocation, no lock.
struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};

constexpr int kSlots = 16;
Slot slots[kSlots];

void removeAndEnd(int signal) {
    removeAll();
    // The handler was reset on entry (SA_RESETHAND): raised again, the
    // signal ends the program as it would have, once this handler returns.
    ::raise(signal);
}

} // namespace

void removeAll() {
    for (Slot& slot : slots)
        if (slot.state.load(std::memory_order_acquire) == kRegistered) ::unlink(slot.path);
}

void removeOnTermination() {
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction current;
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = removeAndEnd;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

Registration::Registration(const QByteArray& path) {
    if (path.isEmpty() || path.size() >= PATH_MAX) return;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
        std::memcpy(slots[i].path, path.constData(), std::size_t(path.size()) + 1);
        slots[i].state.store(kRegistered, std::memory_order_release);
        slot_ = i;
        return;
    }
}

Registration::~Registration() {
    if (slot_ >= 0) slots[slot_].state.store(kFree, std::memory_order_release);
}

} // namespace unfinished_files
