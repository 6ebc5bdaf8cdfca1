// Keeps a test on named pipes from hanging when the code under test opens
// one and waits for a writer.
//
// While it lives, a thread of its own looks at the pipes, from `graceMs` on:
// when one of them has a reader (the code under test opened it, and waits in
// open() or in a read), the watch opens it for writing and closes it at once,
// which lets the reader go on to an empty end. The test then finds out from
// readerCame() that the pipe was opened at all, and fails instead of hanging.
#ifndef TESTS_APP_SUPPORT_PIPE_WATCH_H
#define TESTS_APP_SUPPORT_PIPE_WATCH_H

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace test_support {

// Makes a named pipe at `path` (with no writer); false when it cannot be made.
bool makePipe(const QString& path);

class PipeWatch {
public:
    // `graceMs`: how long a reader may hold a pipe before it counts (0: a
    // reader never may; a test of an open that must not wait gives it time).
    explicit PipeWatch(const QStringList& pipes, int graceMs = 0);
    ~PipeWatch();
    PipeWatch(const PipeWatch&) = delete;
    PipeWatch& operator=(const PipeWatch&) = delete;

    // Whether a pipe had a reader that the watch had to let go.
    bool readerCame() const { return readerCame_; }

private:
    void watch(int graceMs);

    QStringList pipes_;
    std::atomic<bool> readerCame_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace test_support

#endif
