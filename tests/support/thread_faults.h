// A system that gives the process no more threads: one whose task limit is
// reached (a container's or a user slice's pids limit) or whose address
// space has no room left for another thread's stack (ulimit -v).
//
// Every thread the process starts goes through the C library's
// pthread_create, Qt's, Boost's and the standard library's alike: linked
// into a test executable the entry below stands in for it, and while the
// refusal is on it answers EAGAIN, as the system does, without starting
// anything. Built as a library of its own it is preloaded into the real
// program (LD_PRELOAD), where the environment arms it:
//   CUTOUT_THREAD_FAULT_FILE   refuses while the file it names exists, so
//                              that a test can take the threads away and
//                              give them back while the program runs;
//   CUTOUT_THREAD_FAULT_AFTER  N: lets the first N starts of the process
//                              through and refuses every later one, so that
//                              a test can meet the limit at each moment of
//                              the start in turn;
//   CUTOUT_THREAD_START_LOG    appends a line for each start to the file it
//                              names: "started N" or "refused N", N counting
//                              the starts of the process from 1.
#ifndef TESTS_SUPPORT_THREAD_FAULTS_H
#define TESTS_SUPPORT_THREAD_FAULTS_H

namespace thread_faults {

// From now on, after `allowed` more threads have started, every start is
// refused.
void refuse(int allowed = 0);
// From now on, after `allowed` more threads have started, the next start is
// refused, and every one after it is let through again.
void refuseOne(int allowed = 0);
// Threads may be started again.
void allow();
// The starts refused since the last refuse() or refuseOne().
int refusals();
// The starts asked for since the process began, refused or not.
int starts();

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
