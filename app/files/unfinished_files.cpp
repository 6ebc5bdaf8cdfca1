#include "files/unfinished_files.h"

#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>

#include <unistd.h>

#include <atomic>

namespace unfinished_files {

namespace {

// A slot's word: a generation above two bits of state (free, being filled
// in, holding a registered path). Every change of state counts the
// generation on, so that a reader can tell a slot left as it was from one
// freed and filled again with another path while it read.
enum : std::uint64_t { kFree = 0, kFilling = 1, kRegistered = 2, kStateBits = 3 };
constexpr std::uint64_t kOneGeneration = 4;

std::uint64_t stateOf(std::uint64_t word) {
    return word & kStateBits;
}

std::uint64_t nextWord(std::uint64_t word, std::uint64_t state) {
    return (word & ~kStateBits) + kOneGeneration + state;
}

// Fixed storage the handler can read at any moment: no allocation, no lock.
// The path is written and read a character at a time, each an atomic of its
// own, for a handler may read it while another thread writes another path.
struct Slot {
    std::atomic<std::uint64_t> word{kFree};
    std::atomic<char> path[PATH_MAX];
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free &&
                  std::atomic<char>::is_always_lock_free,
              "a signal handler reads the slots");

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
    for (Slot& slot : slots) {
        const std::uint64_t word = slot.word.load(std::memory_order_acquire);
        if (stateOf(word) != kRegistered) continue;
        // Copied, then the word checked again: unchanged, no writer touched
        // the path meanwhile and the copy is the whole registered path; else
        // it may be part of one and part of another, and is left alone. A
        // character a writer stored is read with acquire: the check after it
        // then sees the slot marked as being filled, or later.
        char path[PATH_MAX];
        std::size_t length = 0;
        while (length < PATH_MAX &&
               (path[length] = slot.path[length].load(std::memory_order_acquire)) != '\0')
            ++length;
        if (length == PATH_MAX || slot.word.load(std::memory_order_relaxed) != word) continue;
        ::unlink(path);
    }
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
        Slot& slot = slots[i];
        std::uint64_t word = slot.word.load(std::memory_order_relaxed);
        if (stateOf(word) != kFree ||
            !slot.word.compare_exchange_strong(word, nextWord(word, kFilling),
                                               std::memory_order_relaxed))
            continue;
        // Each character stored with release, after the slot was marked as
        // being filled: a reader that sees one sees the mark when it checks.
        const char* from = path.constData();
        for (int c = 0; c <= path.size(); ++c)
            slot.path[c].store(from[c], std::memory_order_release);
        // Published only once the whole path is there.
        slot.word.store(nextWord(nextWord(word, kFilling), kRegistered), std::memory_order_release);
        slot_ = i;
        return;
    }
}

Registration::~Registration() {
    if (slot_ < 0) return;
    // Only the owner changes a registered slot.
    Slot& slot = slots[slot_];
    slot.word.store(nextWord(slot.word.load(std::memory_order_relaxed), kFree),
                    std::memory_order_release);
}

} // namespace unfinished_files
