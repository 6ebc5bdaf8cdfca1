// The program started where no display can be opened: it says so plainly and
// fails, and nothing of it looks like a crash (no crash exit code, no dump
// for the next start to offer as a problem report).
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The files under `folder` whose names match `pattern`, at any depth.
QStringList filesUnder(const QString& folder, const QString& pattern) {
    QStringList found;
    QDirIterator it(folder, {pattern}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

TEST(ProgramWithoutDisplay, SaysNoDisplayCouldBeOpenedAndLeavesNoDump) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString runtime = home.filePath("runtime");
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Every per-user folder in the temporary home, so the log and any dump land there.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath("config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath("data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath("cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(CUTOUT_PROGRAM), QStringList());
    ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not end";
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());

    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 12) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("no display could be opened")))
        << errors.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("has encountered a problem")))
        << errors.toStdString();
    // The run's log is there, and no dump beside it.
    EXPECT_EQ(filesUnder(home.path(), QStringLiteral("*.txt")).size(), 1);
    const QStringList dumps = filesUnder(home.path(), QStringLiteral("*.dmp"));
    EXPECT_TRUE(dumps.isEmpty()) << dumps.join(QLatin1Char(' ')).toStdString();
}

} // namespace
