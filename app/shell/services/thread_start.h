// Starting a QThread on a system that may refuse one: its task limit
// reached (a container's or a user slice's pids limit), or no address space
// left for another thread's stack (ulimit -v). QThread::start only warns
// then: nothing runs and finished() never comes, so whoever waits for it
// waits for ever.
#ifndef APP_SHELL_SERVICES_THREAD_START_H
#define APP_SHELL_SERVICES_THREAD_START_H

#include <QThread>

namespace thread_start {

// Starts `thread` at `priority`. False when the system gave no thread:
// nothing runs, and the thread may be started again later.
bool start(QThread& thread, QThread::Priority priority);

} // namespace thread_start

#endif
