// Fake commands on a real VardekThread: order, prepare failures, cancel,
// library faults, closing, the change counts, the undo-count query, progress
// and destruction.
#include "engine_bridge/vardek_thread.h"

#include "engine_bridge/vardek_command.h"
#include "fake_command.h"
#include "support/test_environment.h"
#include "support/thread_faults.h"
#include "vardek.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <new>

namespace {

using test_support::logLines;
using test_support::waitFor;

// Runs fake commands on a real VardekThread. Every step is recorded in one journal: the commands'
// own steps, and the thread's signals through the connections made in SetUp.
class VardekThreadTest : public ::testing::Test {
protected:
    // The alive count must be zero at the start, so that commands leaked by an earlier test are
    // not blamed on this one.
    void SetUp() override {
        ASSERT_EQ(FakeCommand::alive, 0);
        thread_ = std::make_unique<VardekThread>();
        VardekThread* t = thread_.get();
        // Makes a slot that journals "<what> <description>". The connections use the thread object
        // as context, so these lambdas run on the thread that thread object belongs to.
        const auto note = [this](const char* what) {
            return [this, what](VardekCommand* c) {
                journal_.add(QStringLiteral("%1 %2").arg(QLatin1String(what), c->description()));
            };
        };
        QObject::connect(t, &VardekThread::commandStarted, t, note("started"));
        QObject::connect(t, &VardekThread::commandFinished, t, note("signalled-finished"));
        QObject::connect(t, &VardekThread::commandCancelling, t, note("cancelling"));
        QObject::connect(t, &VardekThread::commandDiscarded, t, note("signalled-discarded"));
        QObject::connect(t, &VardekThread::submissionRejectedLibraryDead, t, note("rejected"));
    }

    // The gate is opened first, so an execute held at it returns instead of waiting out its ten
    // seconds. Deletions can happen after the reset, so the alive count is waited for rather than
    // read at once.
    void TearDown() override {
        gate_.open();
        thread_.reset();
        EXPECT_TRUE(waitFor([] { return FakeCommand::alive == 0; })) << "commands were not deleted";
    }

    // Command names carry the test's name, so that log lines of other tests never match.
    QString name(const char* letter) const {
        return QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())
                   .replace(QLatin1Char('/'), QLatin1Char('_')) +
               QLatin1Char('.') + QLatin1String(letter);
    }

    // The caller hands the new command to submit. Tests rely on the thread to delete it, which the
    // alive count in TearDown checks.
    FakeCommand* command(const char* letter, FakeBehaviour behaviour = {}) {
        return new FakeCommand(journal_, name(letter), std::move(behaviour));
    }

    FakeBehaviour gated() {
        FakeBehaviour behaviour;
        // The execute waits at the fixture's gate, so the command occupies the worker until the
        // test opens the gate.
        behaviour.execute = waitAt(gate_);
        return behaviour;
    }

    // The command's steps without commandStarted, whose order against the
    // worker's execute is not fixed.
    QStringList stepsOf(const char* letter) const {
        QStringList steps = journal_.eventsOf(name(letter));
        steps.removeAll(QStringLiteral("started ") + name(letter));
        return steps;
    }

    // What a command that ran normally goes through.
    QStringList ranNormally(const char* letter) const {
        const QString n = name(letter);
        return {"prepare " + n, "execute@worker " + n, "signalled-finished " + n, "finished " + n};
    }

    QStringList wasDiscarded(const char* letter) const {
        const QString n = name(letter);
        return {"signalled-discarded " + n, "discarded " + n};
    }

    // The command's log lines, without their time stamps (which are checked).
    QStringList logOf(const char* letter) const {
        // The stamp "hh:mm:ss.mmm " is twelve characters plus a space, which is why each line is
        // cut at position 13.
        static const QRegularExpression stamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d "));
        const QString marker = name(letter) + QStringLiteral(" - ");
        QStringList mine;
        for (const QString& line : logLines()) {
            if (!line.contains(marker)) continue;
            EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
            mine << line.mid(13);
        }
        return mine;
    }

    // Answers -1 for an event that never happened.
    int indexOf(const QString& event) const { return journal_.events().indexOf(event); }

    bool waitIdle() {
        // Idle means no command is running and none is queued.
        return waitFor([this] { return !thread_->isBusy() && thread_->queuedCount() == 0; });
    }

    Journal journal_;
    Gate gate_;
    std::unique_ptr<VardekThread> thread_;
};

TEST_F(VardekThreadTest, RunsCommandsOneAtATimeInSubmissionOrder) {
    QSignalSpy emptied(thread_.get(), &VardekThread::queueEmptied);
    // A is held at the gate, so B and C stay queued. The running A is not part of queuedCount,
    // which is 2.
    thread_->submit(command("A", gated()));
    // An idle thread prepares the command at once, inside submit.
    EXPECT_EQ(journal_.events().value(0), "prepare " + name("A"));
    thread_->submit(command("B"));
    thread_->submit(command("C"));
    EXPECT_EQ(thread_->queuedCount(), 2);

    gate_.open();
    ASSERT_TRUE(waitIdle());
    QStringList expected = ranNormally("A") + ranNormally("B") + ranNormally("C");
    QStringList events = journal_.events();
    // The "started" entries are removed before comparing, because where they fall against the
    // worker's steps is not fixed. Each one is still required exactly once.
    events.erase(std::remove_if(events.begin(), events.end(),
                                [](const QString& e) { return e.startsWith("started "); }),
                 events.end());
    EXPECT_EQ(events, expected);
    for (const char* letter : {"A", "B", "C"}) {
        EXPECT_EQ(journal_.events().count("started " + name(letter)), 1) << letter;
        const QString p = QStringLiteral(" (param of %1)").arg(name(letter));
        EXPECT_EQ(logOf(letter),
                  (QStringList{name(letter) + " - prepare" + p, name(letter) + " - execute" + p,
                               name(letter) + " - hasFinished" + p}));
    }
    // queueEmptied fires once, after C, and not between commands.
    EXPECT_EQ(emptied.count(), 1);
}

TEST_F(VardekThreadTest, AFailedPrepareSkipsExecuteButStillFinishes) {
    QSignalSpy emptied(thread_.get(), &VardekThread::queueEmptied);
    FakeBehaviour failing;
    failing.prepares = false;
    // The QPointer shows when the command is deleted, without the test owning it.
    QPointer<FakeCommand> x = command("X", failing);
    thread_->submit(x);

    // All of it happened inside submit, yet the command is still there for
    // the caller to connect to; it is deleted once the event loop runs.
    const QString n = name("X");
    // A failed prepare skips execute but still goes through both finish steps, all before submit
    // returns.
    EXPECT_EQ(journal_.eventsOf(n),
              (QStringList{"prepare " + n, "signalled-finished " + n, "finished " + n}));
    EXPECT_EQ(emptied.count(), 1);
    EXPECT_FALSE(x.isNull());
    EXPECT_EQ(logOf("X"),
              (QStringList{n + " - prepare (param of " + n + ")", n + " - prepare failed",
                           n + " - hasFinished (param of " + n + ")"}));
    EXPECT_TRUE(waitFor([&x] { return x.isNull(); }));
}

struct UncancellableCase {
    const char* label;
    int mode;
    bool cancellable;
};

void PrintTo(const UncancellableCase& c, std::ostream* out) {
    *out << c.label;
}

class UncancellableCommandTest : public VardekThreadTest,
                                 public ::testing::WithParamInterface<UncancellableCase> {};

// Both cases make A uncancellable: one through the submission mode, the other through the command
// itself.
TEST_P(UncancellableCommandTest, IgnoresCancelWhileQueuedCommandsAreStillDiscarded) {
    FakeBehaviour behaviour = gated();
    behaviour.cancellable = GetParam().cancellable;
    FakeCommand* a = command("A", behaviour);
    thread_->submit(a, GetParam().mode);
    thread_->submit(command("Q"));

    EXPECT_FALSE(thread_->canCancel()) << "even with a cancellable command queued";
    thread_->cancel(a);
    EXPECT_FALSE(thread_->isCancelling());
    // Cancelling all discards the queued Q but leaves the running A alone. The thread never enters
    // the cancelling state.
    thread_->cancelCommandsSlot();
    EXPECT_FALSE(thread_->isCancelling());
    EXPECT_EQ(thread_->queuedCount(), 0);
    EXPECT_FALSE(thread_->canCancel());

    gate_.open();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(stepsOf("A"), ranNormally("A"));
    EXPECT_EQ(stepsOf("Q"), wasDiscarded("Q"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, UncancellableCommandTest,
                         ::testing::Values(UncancellableCase{"SubmittedNotCancellable",
                                                             VardekThread::NotCancellable, true},
                                           UncancellableCase{"NeverCancellable",
                                                             VardekThread::Ordinary, false}),
                         [](const ::testing::TestParamInfo<UncancellableCase>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(VardekThreadTest, CancelAllStopsTheCurrentCommandAndDiscardsQueuedOnesNewestFirst) {
    std::atomic<int> cancelAnswers{0};
    FakeBehaviour spinning;
    spinning.execute = spinUntilCancelled(&cancelAnswers);
    FakeBehaviour uncancellable;
    uncancellable.cancellable = false;
    // A spins until it is told to stop. B and D may be discarded. C may not be cancelled, so it
    // stays queued and runs after A.
    thread_->submit(command("A", spinning));
    thread_->submit(command("B"));
    thread_->submit(command("C", uncancellable));
    thread_->submit(command("D"));
    EXPECT_TRUE(thread_->canCancel());

    thread_->cancelCommandsSlot();
    EXPECT_TRUE(thread_->isCancelling());
    EXPECT_EQ(thread_->queuedCount(), 1) << "C may not be cancelled and stays";
    EXPECT_GE(indexOf("cancelling " + name("A")), 0);
    // D was submitted after B and is discarded before it: queued commands are discarded newest
    // first.
    EXPECT_LT(indexOf("signalled-discarded " + name("D")),
              indexOf("signalled-discarded " + name("B")));

    ASSERT_TRUE(waitIdle());
    // The spin stops at the first answer of 2, so exactly one answer means A's engine call was
    // told to stop once.
    EXPECT_EQ(cancelAnswers.load(), 1) << "the engine call of A was told to stop";
    EXPECT_EQ(stepsOf("B"), wasDiscarded("B"));
    EXPECT_EQ(stepsOf("D"), wasDiscarded("D"));
    EXPECT_EQ(stepsOf("C"), ranNormally("C"));
    EXPECT_TRUE(logOf("A").contains(name("A") + " - cancelling (param of " + name("A") + ")"));
    EXPECT_EQ(logOf("D"), QStringList{name("D") + " - discarded (param of " + name("D") + ")"});
}

TEST_F(VardekThreadTest, CanCancelWhileACommandIsQueuedOrRunsNotYetCancelling) {
    EXPECT_FALSE(thread_->canCancel()) << "idle";
    FakeBehaviour spinning;
    spinning.execute = spinUntilCancelled();
    // A spins, so it keeps running until it is cancelled.
    FakeCommand* a = command("A", spinning);
    thread_->submit(a);
    EXPECT_TRUE(thread_->canCancel()) << "running";
    thread_->cancel(a);
    // Once A is being cancelled, canCancel turns false again until another command is queued.
    EXPECT_FALSE(thread_->canCancel()) << "already cancelling, nothing queued";
    thread_->submit(command("B"));
    EXPECT_TRUE(thread_->canCancel()) << "cancelling, one queued";
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(thread_->canCancel());
}

TEST_F(VardekThreadTest, CancellingAQueuedCommandDiscardsOnlyThatOne) {
    QSignalSpy state(thread_.get(), &VardekThread::stateChanged);
    thread_->submit(command("A", gated()));
    FakeCommand* b = command("B");
    thread_->submit(b);
    thread_->submit(command("C"));
    state.clear();

    // Cancelling a queued command discards it inside the call and leaves the rest of the queue.
    // The state changes exactly once.
    thread_->cancel(b);
    EXPECT_EQ(stepsOf("B"), wasDiscarded("B"));
    EXPECT_EQ(thread_->queuedCount(), 1);
    EXPECT_FALSE(thread_->isCancelling());
    EXPECT_EQ(state.count(), 1);

    // A command the thread does not hold is ignored.
    FakeCommand stranger(journal_, name("Stranger"));
    thread_->cancel(&stranger);
    EXPECT_TRUE(journal_.eventsOf(name("Stranger")).isEmpty());
    EXPECT_EQ(state.count(), 1);

    gate_.open();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(stepsOf("A"), ranNormally("A"));
    EXPECT_EQ(stepsOf("C"), ranNormally("C"));
}

TEST_F(VardekThreadTest,
       TheProgressFunctionReportsOnTheUserInterfaceThreadAndAnswersTwoWhileCancelling) {
    struct Report {
        int percent;
        void* userData;
        bool onUiThread;
    };
    QList<Report> reports;
    QObject::connect(
        thread_.get(), &VardekThread::commandProgress, thread_.get(),
        [&reports](int percent, void* userData) {
            // Records whether the slot ran on the application's main thread; the callback itself
            // is called from the worker.
            reports.append({percent, userData, QThread::currentThread() == qApp->thread()});
        });
    std::atomic<int> firstAnswer{-1};
    std::atomic<int> cancelAnswers{0};
    FakeBehaviour behaviour;
    const auto spin = spinUntilCancelled(&cancelAnswers);
    // The first callback is made before the gate, so its answer is read while nothing is
    // cancelling. The gate then holds the worker until the test has cancelled.
    behaviour.execute = [this, &firstAnswer, spin] {
        firstAnswer = vardekProgressCallback(42, 7);
        gate_.pass();
        spin();
    };
    FakeCommand* a = command("A", behaviour);
    thread_->submit(a);

    ASSERT_TRUE(waitFor([&reports] { return !reports.isEmpty(); }));
    EXPECT_EQ(reports.first().percent, 42);
    EXPECT_EQ(reports.first().userData, reinterpret_cast<void*>(7));
    EXPECT_TRUE(reports.first().onUiThread);
    // While nothing is cancelling, the callback answers 0.
    EXPECT_EQ(firstAnswer.load(), 0);

    // A is cancelled first and the gate opened after, so the spin sees its first answer of 2.
    thread_->cancel(a);
    gate_.open();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(cancelAnswers.load(), 1);
}

struct FaultCase {
    int code;
    const char* text;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << "code " << c.code;
}

class LibraryFaultTest : public VardekThreadTest,
                         public ::testing::WithParamInterface<FaultCase> {};

// A finishes with a fatal result. C is submitted as not cancellable, to show that a dead library
// discards it anyway.
TEST_P(LibraryFaultTest, KillsTheLibraryDiscardsTheQueueAndRejectsLaterCommands) {
    QSignalSpy dead(thread_.get(), &VardekThread::deadLibrary);
    FakeBehaviour faulty = gated();
    faulty.finishedResult = GetParam().code;
    thread_->submit(command("A", faulty));
    thread_->submit(command("B"));
    thread_->submit(command("C"), VardekThread::NotCancellable);
    // The change count from the accepted submissions, which the rejected submission later must not
    // raise.
    const int changes = thread_->changeCount();

    gate_.open();
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(dead.count(), 1);
    // deadLibrary carries the failing command's description and the fatal text.
    EXPECT_EQ(dead.at(0).at(0).toString(), name("A"));
    EXPECT_EQ(dead.at(0).at(1).toString(), QString::fromLatin1(GetParam().text));
    EXPECT_TRUE(thread_->isLibraryDead());
    // Listeners heard of the finish before finished() threw.
    EXPECT_EQ(stepsOf("A"), ranNormally("A"));
    // Once the library is dead, even a command that may not be cancelled goes.
    EXPECT_EQ(stepsOf("B"), wasDiscarded("B"));
    EXPECT_EQ(stepsOf("C"), wasDiscarded("C"));
    // The queue is discarded newest first here too: C goes before B.
    EXPECT_LT(indexOf("signalled-discarded " + name("C")),
              indexOf("signalled-discarded " + name("B")));

    // A submission after the library has died is rejected at once. It is never prepared, not
    // queued, not counted as a change, and it does not signal deadLibrary again. The command is
    // still deleted.
    QPointer<FakeCommand> late = command("Late");
    thread_->submit(late);
    EXPECT_EQ(journal_.eventsOf(name("Late")), QStringList{"rejected " + name("Late")});
    EXPECT_EQ(thread_->queuedCount(), 0);
    EXPECT_FALSE(thread_->isBusy());
    EXPECT_EQ(thread_->changeCount(), changes);
    EXPECT_EQ(dead.count(), 1);
    EXPECT_TRUE(waitFor([&late] { return late.isNull(); }));
}

INSTANTIATE_TEST_SUITE_P(FatalResults, LibraryFaultTest,
                         ::testing::Values(FaultCase{VkEngineFailed, "Vardek library fault"},
                                           FaultCase{VkUndoOutOfMemory, "Out of memory"}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             return "Code" + std::to_string(info.param.code);
                         });

// Running out of memory is no library fault: the command is told after its
// finish step, with a log line, and the commands behind it run.
TEST_F(VardekThreadTest, ACommandThatRunsOutOfMemoryIsToldAndTheLibraryLives) {
    struct Case {
        const char* letter;
        const char* next; // submitted behind it
        FakeBehaviour behaviour;
    };
    FakeBehaviour result;
    result.finishedResult = VkOutOfMemory;
    FakeBehaviour thrown;
    // The execute throws std::bad_alloc on the worker, the second way of running out of memory.
    thrown.execute = [] { throw std::bad_alloc(); };
    const Case cases[] = {{"Result", "AfterResult", result}, {"Thrown", "AfterThrown", thrown}};
    QSignalSpy dead(thread_.get(), &VardekThread::deadLibrary);
    // The commandOutOfMemory signal is journalled, so where it falls against the finish steps can
    // be checked.
    QObject::connect(thread_.get(), &VardekThread::commandOutOfMemory, thread_.get(),
                     [this](VardekCommand* c) { journal_.add("no-memory " + c->description()); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        thread_->submit(command(c.letter, c.behaviour));
        thread_->submit(command(c.next));
        ASSERT_TRUE(waitIdle());
        const QString n = name(c.letter);
        // The out-of-memory notice comes after both finish steps and before the next command is
        // prepared, and that next command runs normally.
        EXPECT_EQ(stepsOf(c.letter), ranNormally(c.letter) << "no-memory " + n);
        EXPECT_EQ(stepsOf(c.next), ranNormally(c.next));
        EXPECT_LT(indexOf("no-memory " + n), indexOf("prepare " + name(c.next)));
        const QString p = QStringLiteral(" (param of %1)").arg(n);
        EXPECT_TRUE(logOf(c.letter).contains(n + " - not done: not enough memory" + p))
            << logOf(c.letter).join('\n').toStdString();
    }
    EXPECT_FALSE(thread_->isLibraryDead());
    EXPECT_EQ(dead.count(), 0);
}

TEST_F(VardekThreadTest, AClosedThreadRefusesSubmissionsAndDrainsItsQueueAtHighPriority) {
    QSignalSpy emptied(thread_.get(), &VardekThread::queueEmptied);
    QSignalSpy closure(thread_.get(), &VardekThread::closureComplete);
    std::atomic<int> priorityA{-1};
    std::atomic<int> priorityB{-1};
    FakeBehaviour a;
    // A reads its priority only after passing the gate, which is opened after the thread has
    // closed, so A sees the raised priority.
    a.execute = [this, &priorityA] {
        gate_.pass();
        priorityA = QThread::currentThread()->priority();
    };
    FakeBehaviour b;
    b.execute = [&priorityB] { priorityB = QThread::currentThread()->priority(); };
    thread_->submit(command("A", a));
    thread_->submit(command("B", b));

    // A closed thread refuses Late without journalling it, keeps B queued, and logs the trap. Late
    // is deleted later.
    thread_->setOpen(false);
    QPointer<FakeCommand> late = command("Late");
    thread_->submit(late);
    EXPECT_TRUE(journal_.eventsOf(name("Late")).isEmpty());
    EXPECT_EQ(thread_->queuedCount(), 1);
    EXPECT_TRUE(logLines().last().endsWith(
        "Trapped a VardekCommand being submitted when VardekThread is closed"));

    gate_.open();
    // Draining a closed thread ends with closureComplete, not queueEmptied.
    ASSERT_TRUE(waitFor([&closure] { return closure.count() == 1; }));
    EXPECT_EQ(emptied.count(), 0);
    EXPECT_EQ(stepsOf("B"), ranNormally("B"));
    EXPECT_EQ(priorityA.load(), QThread::HighPriority) << "raised when the thread closed";
    EXPECT_EQ(priorityB.load(), QThread::HighPriority);
    EXPECT_TRUE(waitFor([&late] { return late.isNull(); }));

    // After reopening, E reuses B's behaviour and so overwrites priorityB: the worker is back at
    // low priority. Closure does not fire again.
    thread_->setOpen(true);
    thread_->submit(command("E", b));
    ASSERT_TRUE(waitFor([&emptied] { return emptied.count() == 1; }));
    EXPECT_EQ(priorityB.load(), QThread::LowPriority);
    EXPECT_EQ(closure.count(), 1);
}

// A system at its task limit (or without room for another stack) refuses the
// worker: each command is finished unrun, at once and in order, and said so
// after its finish step; the thread neither waits for a worker that never
// comes nor gives up: once threads are to be had, commands run again. A
// thread that closes meanwhile still drains.
TEST_F(VardekThreadTest, ACommandWhoseWorkerTheSystemRefusesFinishesUnrunAndTheNextTriesAgain) {
    QSignalSpy emptied(thread_.get(), &VardekThread::queueEmptied);
    QSignalSpy closure(thread_.get(), &VardekThread::closureComplete);
    QObject::connect(thread_.get(), &VardekThread::commandNotStarted, thread_.get(),
                     [this](VardekCommand* c) { journal_.add("not-started " + c->description()); });
    // A command the system refuses a worker for is prepared, finished twice without executing, and
    // then journalled as not started.
    const auto unrun = [this](const char* letter) {
        const QString n = name(letter);
        return QStringList{"prepare " + n, "signalled-finished " + n, "finished " + n,
                           "not-started " + n};
    };
    // The threads run out while A runs, and the window closes behind it.
    thread_->submit(command("A", gated()));
    {
        // The refusal holds until this block ends. A already has its worker, so only B and C meet
        // it, which makes exactly two refusals.
        thread_faults::ScopedRefusal refusal;
        thread_->submit(command("B"));
        thread_->submit(command("C"));
        thread_->setOpen(false);
        gate_.open();
        ASSERT_TRUE(waitFor([&closure] { return closure.count() == 1; }));
        EXPECT_EQ(stepsOf("A"), ranNormally("A"));
        EXPECT_EQ(journal_.eventsOf(name("B")), unrun("B"));
        EXPECT_EQ(journal_.eventsOf(name("C")), unrun("C"));
        EXPECT_EQ(thread_faults::refusals(), 2);
        EXPECT_TRUE(thread_->lastStartRefused());

        thread_->setOpen(true);
        thread_->submit(command("D"));
        ASSERT_TRUE(waitIdle());
        // The reopened thread still meets the refusal, so D finishes unrun as well, followed by
        // the one queueEmptied.
        EXPECT_EQ(journal_.eventsOf(name("D")), unrun("D"));
        EXPECT_EQ(emptied.count(), 1);
        const QString p = QStringLiteral(" (param of %1)").arg(name("D"));
        const QString notRun = " - not run: the system would not start a thread for it";
        // The log has an execute line even though D's execute never ran, followed by the "not run"
        // line.
        EXPECT_EQ(logOf("D"),
                  (QStringList{name("D") + " - prepare" + p, name("D") + " - execute" + p,
                               name("D") + notRun + p, name("D") + " - hasFinished" + p}));

        // What frees the engine's memory runs here instead: it must not stay held.
        FakeBehaviour release;
        // A command that runs here without a thread executes on the calling thread, journalled as
        // a plain "execute". Its start clears lastStartRefused.
        release.runsHereWithoutThread = true;
        thread_->submit(command("R", release));
        ASSERT_TRUE(waitIdle());
        const QString r = name("R");
        EXPECT_EQ(journal_.eventsOf(r), (QStringList{"prepare " + r, "execute " + r,
                                                     "signalled-finished " + r, "finished " + r}));
        EXPECT_FALSE(thread_->lastStartRefused());
    }
    // Threads are to be had again.
    thread_->submit(command("E"));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(stepsOf("E"), ranNormally("E"));
    EXPECT_FALSE(thread_->lastStartRefused());
}

// A command that sets the document up is never dropped for want of a
// thread: it waits at the head of the queue, with what was submitted after
// it behind it, is told once, tries again by itself and at each submission,
// and runs once threads are to be had. A user's cancel ends it unrun; a
// thread that closes meanwhile runs it here and drains.
TEST_F(VardekThreadTest, ACommandThatSetsTheDocumentUpWaitsForTheThreadTheSystemRefuses) {
    QSignalSpy waiting(thread_.get(), &VardekThread::commandWaitingForThread);
    QSignalSpy closure(thread_.get(), &VardekThread::closureComplete);
    FakeBehaviour setUp;
    // A waits for a thread instead of being finished unrun, and it may not be cancelled.
    setUp.waitsForThread = true;
    setUp.cancellable = false;
    {
        thread_faults::ScopedRefusal refusal;
        thread_->submit(command("A", setUp));
        thread_->submit(command("B"));
        // A waiting command keeps the thread busy, and that does not count as a refused start.
        EXPECT_TRUE(thread_->isWaitingForThread());
        EXPECT_TRUE(thread_->isBusy());
        EXPECT_FALSE(thread_->lastStartRefused());
        EXPECT_EQ(waiting.count(), 1);
        // Waiting three retry intervals gives at least three further refusals, while the waiting
        // signal stays at one. B is not even prepared while A waits.
        QTest::qWait(3 * VardekThread::kThreadRetryMs);
        EXPECT_GE(thread_faults::refusals(), 3) << "tried again by itself";
        EXPECT_EQ(waiting.count(), 1) << "told once";
        EXPECT_EQ(journal_.eventsOf(name("A")), QStringList{"prepare " + name("A")});
        EXPECT_TRUE(journal_.eventsOf(name("B")).isEmpty());
    }
    // A submission tries again at once.
    thread_->submit(command("C"));
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(thread_->isWaitingForThread());
    EXPECT_EQ(stepsOf("A"), ranNormally("A"));
    EXPECT_EQ(stepsOf("B"), ranNormally("B"));
    EXPECT_EQ(stepsOf("C"), ranNormally("C"));
    EXPECT_LT(indexOf("finished " + name("A")), indexOf("prepare " + name("B")));
    const QString p = QStringLiteral(" (param of %1)").arg(name("A"));
    EXPECT_EQ(
        logOf("A"),
        (QStringList{
            name("A") + " - prepare" + p, name("A") + " - execute" + p,
            name("A") +
                " - waiting: the system would not start a thread for it; it is tried again" + p,
            name("A") + " - started: the system gave it a thread" + p,
            name("A") + " - hasFinished" + p}));

    // The user cancels one that may be cancelled while it waits: it never ran.
    FakeBehaviour cancellable = setUp;
    cancellable.cancellable = true;
    {
        thread_faults::ScopedRefusal refusal;
        // D can be cancelled, and it is cancelled while it waits for a thread. It goes from
        // prepare straight to cancelling and the finish steps, without any execute.
        VardekCommand* d = command("D", cancellable);
        thread_->submit(d);
        ASSERT_TRUE(thread_->isWaitingForThread());
        EXPECT_TRUE(thread_->canCancel());
        thread_->cancel(d);
        ASSERT_TRUE(waitIdle());
        const QString n = name("D");
        EXPECT_EQ(journal_.eventsOf(n), (QStringList{"prepare " + n, "cancelling " + n,
                                                     "signalled-finished " + n, "finished " + n}));

        // Closing while one waits runs it here: the queue drains.
        thread_->submit(command("E", setUp));
        ASSERT_TRUE(thread_->isWaitingForThread());
        thread_->setOpen(false);
        ASSERT_TRUE(waitFor([&closure] { return closure.count() == 1; }));
        const QString e = name("E");
        EXPECT_EQ(journal_.eventsOf(e), (QStringList{"prepare " + e, "execute " + e,
                                                     "signalled-finished " + e, "finished " + e}));
        EXPECT_FALSE(thread_->isWaitingForThread());
    }
    // The thread is reopened for TearDown.
    thread_->setOpen(true);
}

TEST_F(VardekThreadTest, TheChangeCountCountsAcceptedSubmissionsOfCommandsThatCountAsChanges) {
    struct Step {
        const char* letter;
        bool countsAsChange;
        bool prepares;
        int expectedCount;
    };
    // A is held at the gate so that the others queue behind it.
    thread_->submit(command("A", gated()));
    ASSERT_EQ(thread_->changeCount(), 1);
    const Step steps[] = {
        {"B", true, true, 2},  // counts
        {"C", false, true, 2}, // does not count as a change
        {"D", true, false, 3}, // counts even though its prepare will fail
        {"E", true, true, 4},  // counts even though it is cancelled below
    };
    FakeCommand* e = nullptr;
    for (const Step& step : steps) {
        FakeBehaviour behaviour;
        behaviour.countsAsChange = step.countsAsChange;
        behaviour.prepares = step.prepares;
        FakeCommand* cmd = command(step.letter, behaviour);
        if (step.letter == std::string("E")) e = cmd;
        thread_->submit(cmd);
        EXPECT_EQ(thread_->changeCount(), step.expectedCount) << step.letter;
    }
    // Cancelling E does not lower the count, and neither does running the queue to its end.
    thread_->cancel(e);
    EXPECT_EQ(thread_->changeCount(), 4);
    thread_->setOpen(false);
    // A command refused by the closed thread is not counted.
    thread_->submit(command("Refused"));
    EXPECT_EQ(thread_->changeCount(), 4) << "a refused command is no change";
    thread_->setOpen(true);
    gate_.open();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(thread_->changeCount(), 4);
}

TEST_F(VardekThreadTest, TheLastCutoutChangeCountIsWrittenOnTheWorkerAndReadHere) {
    // The value is static, so it is set to 0 at the start and reset at the end; other tests then
    // read 0.
    VardekThread::setLastCutoutChangeCount(0);
    FakeBehaviour generate;
    generate.execute = [] { VardekThread::setLastCutoutChangeCount(1); };
    thread_->submit(command("A", generate));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(VardekThread::lastCutoutChangeCount(), 1);
    VardekThread::setLastCutoutChangeCount(0);
}

TEST_F(VardekThreadTest, TheUndoCountQueryRunsInlineAfterCommandsThatChangeTheUndoStack) {
    // Stands for the document; never dereferenced.
    GmModel* const model = reinterpret_cast<GmModel*>(&journal_);
    QList<GmModel*> models;
    bool queryPrepares = true;
    // The factory records the model it was given for each query. It captures queryPrepares by
    // reference, so the later change to that flag takes effect.
    thread_->setUndoCountQueryFactory([&](GmModel* m) {
        models << m;
        FakeBehaviour query;
        query.prepares = queryPrepares;
        return new FakeCommand(journal_, name("Query"), query, m);
    });
    FakeBehaviour refreshing = gated();
    refreshing.refreshesUndoCount = true;
    thread_->submit(new FakeCommand(journal_, name("A"), refreshing, model));
    thread_->submit(command("B"));
    FakeBehaviour failingRefresh;
    failingRefresh.refreshesUndoCount = true;
    failingRefresh.prepares = false;
    thread_->submit(new FakeCommand(journal_, name("C"), failingRefresh, model));
    gate_.open();
    ASSERT_TRUE(waitIdle());

    QStringList events = journal_.events();
    events.erase(std::remove_if(events.begin(), events.end(),
                                [](const QString& e) { return e.startsWith("started "); }),
                 events.end());
    const QString q = name("Query");
    const QString c = name("C");
    // The query runs entirely on this thread, after finished(), without signals.
    const QStringList query{"prepare " + q, "execute " + q, "finished " + q};
    const QStringList failedPrepare{"prepare " + c, "signalled-finished " + c, "finished " + c};
    // A query follows A and also follows C, whose prepare failed, but not B, which does not
    // refresh the undo count. The query runs prepare, execute and finished on this thread, with no
    // signals.
    EXPECT_EQ(events, ranNormally("A") + query + ranNormally("B") + failedPrepare + query);
    // Both queries were made for the model of the command that triggered them.
    EXPECT_EQ(models, (QList<GmModel*>{model, model}));
    // The query writes no log lines.
    EXPECT_TRUE(logOf("Query").isEmpty());

    // Without a session the query's prepare fails and nothing more happens.
    queryPrepares = false;
    thread_->submit(new FakeCommand(journal_, name("D"), failingRefresh, model));
    ASSERT_TRUE(waitIdle());
    // When the query's prepare fails, nothing comes after it: the journal ends with its prepare.
    EXPECT_EQ(journal_.events().mid(journal_.events().indexOf("finished " + name("D")) + 1),
              QStringList{"prepare " + q});
}

TEST_F(VardekThreadTest, DestructionAbandonsTheRunningCommandAndDeletesEveryCommandAtOnce) {
    EXPECT_EQ(VardekThread::instance(), thread_.get());
    std::atomic<int> abandonAnswers{0};
    FakeBehaviour spinning;
    spinning.execute = spinUntilCancelled(&abandonAnswers);
    thread_->submit(command("A", spinning));
    thread_->submit(command("B"));
    thread_->submit(command("C"));
    // Waits until A is on the worker, so the reset happens during its execute.
    ASSERT_TRUE(
        waitFor([this] { return journal_.events().contains("execute@worker " + name("A")); }));

    // The reset answers A's progress call once, deletes every command before it returns, and
    // clears the instance.
    thread_.reset();
    EXPECT_EQ(abandonAnswers.load(), 1);
    EXPECT_EQ(FakeCommand::alive, 0);
    EXPECT_EQ(VardekThread::instance(), nullptr);
    EXPECT_EQ(stepsOf("A"), (QStringList{"prepare " + name("A"), "execute@worker " + name("A")}));
    // B and C are deleted without a single journal step, not even a discard.
    EXPECT_TRUE(stepsOf("B").isEmpty());
    EXPECT_TRUE(stepsOf("C").isEmpty());
}

} // namespace
