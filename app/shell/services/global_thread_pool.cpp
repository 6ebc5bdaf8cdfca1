#include "shell/services/global_thread_pool.h"

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <memory>

namespace global_thread_pool {

bool prime(int waitMs) {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    const int threads = std::max(1, pool->maxThreadCount());
    // Each task holds its thread until every one has started, so that each
    // needs a thread of its own. A task meant for a thread the system
    // refused never runs: the state is shared, not this function's.
    struct State {
        QSemaphore started;
        QSemaphore release;
    };
    const auto state = std::make_shared<State>();
    for (int i = 0; i < threads; ++i)
        pool->start([state] {
            state->started.release();
            state->release.acquire();
        });
    const bool started = state->started.tryAcquire(threads, waitMs);
    state->release.release(threads);
    return started;
}

} // namespace global_thread_pool
