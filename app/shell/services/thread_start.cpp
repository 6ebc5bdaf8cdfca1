#include "shell/services/thread_start.h"

namespace thread_start {

bool start(QThread& thread, QThread::Priority priority) {
    thread.start(priority);
    // A thread that started is running or, quick, has already finished; one
    // the system refused is neither.
    return thread.isRunning() || thread.isFinished();
}

} // namespace thread_start
