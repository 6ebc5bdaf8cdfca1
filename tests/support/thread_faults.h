// A system that gives the process no more threads: one whose task limit is
// reached (a container's or a user slice's pids limit) or whose address
// space has no room left for another thread's stack (ulimit -v).
//
// Every thread the process starts goes through the C library's
// pthread_create, Qt's, Boost's and the standard library's alike: linked
// into a test executable the entry below stands in for it, and while the
// refusal is on it answers EAGAIN, as the system does, without starting
// anything. Built as a library of its own it is preloaded into the real
// program (LD_PRELOAD) and refuses while the file that
//   CUTOUT_THREAD_FAULT_FILE
// names exists, so that a test can take the threads away and give them back
// while the program runs.
#ifndef TESTS_SUPPORT_THREAD_FAULTS_H
#define TESTS_SUPPORT_THREAD_FAULTS_H

namespace thread_faults {

// From now on, after `allowed` more threads have started, every start is
// refused.
void refuse(int allowed = 0);
// Threads may be started again.
void allow();
// The starts refused since the last refuse().
int refusals();

// Refusing while it lives.
class ScopedRefusal {
public:
    explicit ScopedRefusal(int allowed = 0) { refuse(allowed); }
    ~ScopedRefusal() { allow(); }
    ScopedRefusal(const ScopedRefusal&) = delete;
    ScopedRefusal& operator=(const ScopedRefusal&) = delete;
};

} // namespace thread_faults

#endif
