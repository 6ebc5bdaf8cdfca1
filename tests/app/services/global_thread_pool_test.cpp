// Qt's global thread pool, made ready at the start: Qt's smooth scaling and
// its conversions of large images hand their rows to it, and when the
// system would start no further thread they still complete instead of
// waiting for ever. (A start the system gives no thread at all ends with
// exit code 12: the program's own tests.)
#include "shell/services/global_thread_pool.h"

#include "support/thread_faults.h"

#include <QImage>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Ends the test process should the work under it wait for ever: a freeze is
// the fault these tests look for.
class Watchdog {
public:
    explicit Watchdog(unsigned seconds) { ::alarm(seconds); }
    ~Watchdog() { ::alarm(0); }
};

// A pool without threads, as at the start of the program.
void emptyThePool() {
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
}

TEST(GlobalThreadPool, APrimedPoolDoesQtsImageWorkWhenTheSystemStartsNoMoreThreads) {
    emptyThePool();
    ASSERT_TRUE(global_thread_pool::prime());
    EXPECT_EQ(QThreadPool::globalInstance()->expiryTimeout(), -1);

    // Large enough that Qt cuts the work into bands for the pool.
    QImage picture(1600, 1200, QImage::Format_ARGB32);
    picture.fill(qRgb(200, 120, 40));
    Watchdog watchdog(120);
    thread_faults::ScopedRefusal refusal;
    for (int round = 0; round < 3; ++round) {
        const QImage thumbnail =
            picture.scaled(300, 225, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_EQ(thumbnail.pixel(150, 100), qRgb(200, 120, 40));
        const QImage premultiplied = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(premultiplied.pixel(10, 10), qRgb(200, 120, 40));
        EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB888).pixel(5, 5), qRgb(200, 120, 40));
    }
    EXPECT_EQ(thread_faults::refusals(), 0) << "the pool asked for another thread";
}

} // namespace
