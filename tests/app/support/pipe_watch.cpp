/*
 * Makes named pipes and runs PipeWatch's poller. After the grace period, a thread keeps opening
 * each pipe for writing and closing it again, flagging readerCame_ whenever an open succeeds,
 * until the destructor sets stop_ and joins it.
 */
#include "support/pipe_watch.h"

#include <QFile>

#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test_support {

bool makePipe(const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

PipeWatch::PipeWatch(const QStringList& pipes, int graceMs) : pipes_(pipes) {
    thread_ = std::thread([this, graceMs] { watch(graceMs); });
}

PipeWatch::~PipeWatch() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void PipeWatch::watch(int graceMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns at once if the destructor set stop_ during the grace period; the wait releases
    // mutex_ so that it can.
    if (wake_.wait_for(lock, std::chrono::milliseconds(graceMs), [this] { return stop_; })) return;
    for (;;) {
        for (const QString& pipe : pipes_) {
            // Opening a pipe for writing without waiting succeeds only when
            // it has a reader; closing it again ends that reader's data.
            const int writer =
                ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                readerCame_ = true;
                ::close(writer);
            }
        }
        // Polls every 20 ms until stop_ is set.
        if (wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stop_; })) return;
    }
}

} // namespace test_support
