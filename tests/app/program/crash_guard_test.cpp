// The crash guard in a program that faults: one dump beside the run's log,
// owner-only, the message program run once, and exit code 255; and the
// message program, which shows a window only where someone can see it.
#include "shell/services/platform_display.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

class CrashGuardTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString logs() const { return dir_.filePath("logs"); }
    QString marker() const { return dir_.filePath("message-runs"); }

    // A message program that notes each run, then runs `more` (shell).
    QString writeMessageProgram(const QString& more = QString()) const {
        const QString path = dir_.filePath("message");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            QStringLiteral("#!/bin/sh\necho ran >> '%1'\n%2\n").arg(marker(), more).toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Runs the probe to its end; `waitMs`, when given, bounds the guard's
    // wait for the message program.
    void runProbe(const QString& messageProgram, const QString& fault,
                  const QString& waitMs = QString()) {
        QStringList arguments{logs(), messageProgram, fault};
        if (!waitMs.isEmpty()) arguments << waitMs;
        probe_.start(QStringLiteral(CRASH_GUARD_PROBE), arguments);
        ASSERT_TRUE(probe_.waitForFinished(30000)) << probe_.errorString().toStdString();
    }

    QStringList filesIn(const QString& pattern) const {
        return QDir(logs()).entryList({pattern}, QDir::Files, QDir::Name);
    }

    int messageRuns() const {
        QFile file(marker());
        if (!file.open(QIODevice::ReadOnly)) return 0;
        return file.readAll().count('\n');
    }

    QTemporaryDir dir_;
    QProcess probe_;
};

TEST_F(CrashGuardTest, AFaultLeavesOneOwnerOnlyDumpNamedAfterTheRunsLogAndExits255) {
    const char* faults[] = {"fault", "abort", "overflow"};
    const int signalNumbers[] = {11, 6, 11};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(faults[i]);
        QDir(logs()).removeRecursively();
        QFile::remove(marker());
        runProbe(writeMessageProgram(), faults[i]);
        EXPECT_EQ(probe_.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe_.exitCode(), 255);

        const QStringList logFiles = filesIn("*.txt");
        const QStringList dumps = filesIn("*.dmp");
        ASSERT_EQ(logFiles.size(), 1);
        ASSERT_EQ(dumps.size(), 1);
        EXPECT_EQ(QFileInfo(dumps.first()).completeBaseName(),
                  QFileInfo(logFiles.first()).completeBaseName());

        QFile dump(QDir(logs()).filePath(dumps.first()));
        EXPECT_EQ(dump.permissions() &
                      (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                  QFile::Permissions());
        ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(dump.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("Signal: %1 ").arg(signalNumbers[i])))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Address: 0x")));
        EXPECT_TRUE(text.contains(QStringLiteral("Backtrace:\n")));
        EXPECT_GT(text.count(QLatin1Char('\n')), 5) << "no frames in the backtrace";

        EXPECT_EQ(messageRuns(), 1);
    }
}

// A crash in the middle of a save: the file it was to replace stays as it
// was, and its temporary file does not stay beside it.
TEST_F(CrashGuardTest, ACrashDuringASaveLeavesTheEarlierFileAndNoTemporaryOne) {
    ASSERT_TRUE(QDir().mkpath(logs()));
    QFile earlier(QDir(logs()).filePath("saved.png"));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("the earlier cut-out");
    earlier.close();
    runProbe(writeMessageProgram(), QStringLiteral("save"));
    EXPECT_EQ(probe_.exitCode(), 255);
    EXPECT_EQ(filesIn("saved.png*"), QStringList{QStringLiteral("saved.png")});
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("the earlier cut-out"));
}

// The commonest crash: the allocator stops the program over a corrupted heap
// while it holds its own lock. Starting the message program must not wait for
// that lock. The sanitizers replace the allocator and report the double free
// themselves, so they skip it.
TEST_F(CrashGuardTest, ACorruptedHeapFoundInsideFreeStillShowsTheMessageAndExits255) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators stop a double free themselves";
#endif
    runProbe(writeMessageProgram(), QStringLiteral("heap"));
    EXPECT_EQ(probe_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe_.exitCode(), 255);
    EXPECT_EQ(filesIn("*.dmp").size(), 1);
    EXPECT_EQ(messageRuns(), 1);
}

TEST_F(CrashGuardTest, AFaultWhileTheGuardRunsTakesTheDefaultActionAndKeepsOneDump) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP()
        << "the thread sanitizer holds a signal sent while a handler runs until it returns";
#endif
    // The message program faults its parent, the guard, while it waits.
    runProbe(writeMessageProgram(QStringLiteral("kill -SEGV $PPID")), QStringLiteral("fault"));
    EXPECT_EQ(probe_.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(filesIn("*.dmp").size(), 1);
    EXPECT_EQ(messageRuns(), 1);
}

// A message nobody answers (a window on a screen no one sees) must not keep
// the host waiting: after the wait limit the guard ends the message program
// and exits all the same.
TEST_F(CrashGuardTest, AMessageProgramThatNeverEndsStillGivesExit255) {
    runProbe(writeMessageProgram(QStringLiteral("exec sleep 600")), QStringLiteral("fault"),
             QStringLiteral("300"));
    EXPECT_EQ(probe_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe_.exitCode(), 255);
    EXPECT_EQ(filesIn("*.dmp").size(), 1);
    EXPECT_EQ(messageRuns(), 1);
}

TEST_F(CrashGuardTest, AMissingMessageProgramStillLeavesTheDumpAndExits255) {
    runProbe(dir_.filePath("no-such-program"), QStringLiteral("fault"));
    EXPECT_EQ(probe_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe_.exitCode(), 255);
    EXPECT_EQ(filesIn("*.dmp").size(), 1);
}

// The message program in an environment: it always writes the message to
// standard error, and opens a window only on a display someone sees. On a
// screen nobody sees (offscreen, minimal) the window waited for ever; on a
// window system without its display Qt aborted.
TEST(CrashMessageProgram, WithoutARealDisplayTheMessageGoesToStandardErrorOnly) {
    struct Case {
        const char* platform;
        const char* display;
    };
    const Case cases[] = {
        {"offscreen", nullptr},     {"offscreen", ":0"},       {"minimal", nullptr},
        {"xcb", nullptr},           {"wayland", nullptr},      {"offscreen;xcb", ":0"},
        {"xcb;offscreen", nullptr}, {"wayland;minimal", ":0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.platform << " DISPLAY=" << (c.display ? c.display : ""));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(c.platform));
        if (c.display)
            environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
        QProcess message;
        message.setProcessEnvironment(environment);
        message.start(QStringLiteral(CRASH_MESSAGE_PROGRAM), QStringList());
        if (!message.waitForFinished(30000)) {
            message.kill();
            message.waitForFinished();
            ADD_FAILURE() << "the message program still waits";
            continue;
        }
        EXPECT_EQ(message.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(message.exitCode(), 0);
        EXPECT_TRUE(message.readAllStandardError().contains("has encountered a problem"));
    }
}

// Whether a display someone sees is there, read from QT_QPA_PLATFORM as Qt
// reads it: names separated by ";", tried in turn, the first that loads
// winning; options after ":"; xcb and wayland pass on to the next name
// without their display.
TEST(CrashMessageProgram, ReadsThePlatformListAsQtDoes) {
    struct Case {
        const char* platforms;
        bool x11;
        bool wayland;
        bool display;
    };
    const Case cases[] = {
        // Qt's own choice: any display there is.
        {"", false, false, false},
        {"", true, false, true},
        {"", false, true, true},
        // One platform.
        {"xcb", true, false, true},
        {"xcb", false, true, false},
        {"XCB", true, false, true},
        {"xcb:option=value", true, false, true},
        {"wayland", false, true, true},
        {"wayland-egl", false, true, true},
        {"wayland", true, false, false},
        {"eglfs", false, false, true},
        {"linuxfb:fb=/dev/fb1", false, false, true},
        {"offscreen", true, true, false},
        {"minimal", true, false, false},
        // Lists: the first platform that loads decides.
        {"xcb;wayland", true, false, true},
        {"xcb;wayland", false, true, true},
        {"xcb;wayland", false, false, false},
        {"wayland;xcb", true, false, true},
        {"wayland;xcb", false, true, true},
        {"xcb:option;wayland", true, false, true},
        {"wayland:option=1;xcb:option=2", true, false, true},
        {";xcb", true, false, true},
        {"offscreen;xcb", true, false, false},
        {"xcb;offscreen", false, false, false},
        {"xcb;offscreen", true, false, true},
        {"wayland;eglfs", false, false, true},
        {"xcb;minimal;eglfs", false, false, false},
        {";", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.platforms << "\" DISPLAY " << c.x11
                                        << " WAYLAND_DISPLAY " << c.wayland);
        EXPECT_EQ(platformsReachDisplay(c.platforms, c.x11, c.wayland), c.display);
    }
}

} // namespace
