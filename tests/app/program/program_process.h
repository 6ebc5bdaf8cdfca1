// A test that starts the real program in a temporary home (its settings,
// log and caches there, on the offscreen platform) and reads what it logged.
#ifndef TESTS_APP_PROGRAM_PROGRAM_PROCESS_H
#define TESTS_APP_PROGRAM_PROGRAM_PROCESS_H

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class ProgramProcessTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A path in the temporary home.
    QString path(const QString& name) const { return home_.filePath(name); }

    // The text of the run's log so far.
    QString log() const;

    // Starts the program with `arguments` and returns once it runs.
    void start(const QStringList& arguments);

    // Runs the program to its end; answers its exit code (-1000, the
    // program killed, when it does not end within a minute).
    int runToEnd(const QStringList& arguments);

    QTemporaryDir home_;
    QProcess program_;
};

#endif
