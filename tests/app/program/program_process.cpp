#include "program_process.h"

#include "program_environment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcessEnvironment>

void ProgramProcessTest::SetUp() {
    ASSERT_TRUE(home_.isValid());
    // Every per-user folder in the temporary home, so the log lands there.
    QProcessEnvironment environment = programEnvironment(home_);
    // Under the address sanitizer, the offscreen plugin's screen, never
    // freed, is left out of the leak check as in the tests themselves.
    const QString suppressions = home_.filePath("lsan.supp");
    QFile leaks(suppressions);
    ASSERT_TRUE(leaks.open(QIODevice::WriteOnly));
    leaks.write("leak:libqoffscreen.so\n");
    leaks.close();
    const QString options = environment.value(QStringLiteral("LSAN_OPTIONS"));
    environment.insert(QStringLiteral("LSAN_OPTIONS"),
                       QStringLiteral("suppressions=") + suppressions +
                           (options.isEmpty() ? QString() : QStringLiteral(":") + options));
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       QStringLiteral("fast_unwind_on_malloc=0") +
                           (asan.isEmpty() ? QString() : QStringLiteral(":") + asan));
    program_.setProcessEnvironment(environment);
}

void ProgramProcessTest::TearDown() {
    if (program_.state() != QProcess::NotRunning) {
        program_.kill();
        program_.waitForFinished(10000);
    }
}

QString ProgramProcessTest::log() const {
    QString text;
    QDirIterator it(home_.filePath("data"), {QStringLiteral("*.txt")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly)) text += QString::fromUtf8(file.readAll());
    }
    return text;
}

void ProgramProcessTest::start(const QStringList& arguments) {
    program_.start(QStringLiteral(CUTOUT_PROGRAM), arguments);
    ASSERT_TRUE(program_.waitForStarted(30000));
}

int ProgramProcessTest::runToEnd(const QStringList& arguments) {
    program_.start(QStringLiteral(CUTOUT_PROGRAM), arguments);
    if (!program_.waitForFinished(60000)) {
        // Still running (a window where the run should have ended): ended
        // here, so that the next run of the test can start.
        program_.kill();
        program_.waitForFinished(10000);
        return -1000;
    }
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    return program_.exitCode();
}
