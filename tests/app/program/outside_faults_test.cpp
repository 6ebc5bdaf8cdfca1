// The real program meeting faults from outside it: a photo that another
// program cuts short while it is read, a host's result section on a
// filesystem without room, and output that nobody reads. None of them may
// kill it: a photo it cannot read is refused with the window still there, a
// start that cannot go on ends with exit code 12 and the reason in the log,
// and a line of output that cannot be written is lost. No run leaves a
// crash dump.
#include "host_sections.h"
#include "program_environment.h"
#include "program_process.h"
#include "support/noisy_photos.h"
#include "support/small_filesystem.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QProcessEnvironment>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using test_support::PhotoKind;

class OutsideFaultsTest : public ProgramProcessTest {
protected:
    void SetUp() override {
        ProgramProcessTest::SetUp();
        environment_ = program_.processEnvironment();
    }

    // The crash dumps the runs left in the temporary home.
    QStringList dumps() const {
        QStringList found;
        QDirIterator it(home_.path(), {QStringLiteral("*.dmp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }

    // Waits up to a minute, while the program runs, for its log to say `text`.
    bool waitForLog(const QString& text) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000 && program_.state() == QProcess::Running) {
            if (log().contains(text)) return true;
            program_.waitForFinished(100);
        }
        return log().contains(text);
    }

    // The next run of the program has `library` preloaded, with `settings`
    // in its environment.
    void preload(const char* library, const QList<QPair<QString, QString>>& settings) {
        QProcessEnvironment environment = environment_;
        environment.insert(QStringLiteral("LD_PRELOAD"), QString::fromLocal8Bit(library));
        for (const auto& setting : settings)
            environment.insert(setting.first, setting.second);
        // Under the address sanitizer, the faults stand in front of its runtime.
        const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           asan + QStringLiteral(":verify_asan_link_order=0"));
        program_.setProcessEnvironment(environment);
    }

    // The next run of the program reads `file` through the preloaded file
    // faults: cut in half by the first read that reaches its middle, or by
    // a mapping of it.
    void cutInHalfWhenRead(const QString& file) {
        preload(FILE_FAULTS_PRELOAD, {{QStringLiteral("CUTOUT_FILE_FAULT_PATH"), file},
                                      {QStringLiteral("CUTOUT_FILE_FAULT"), QStringLiteral("cut")},
                                      {QStringLiteral("CUTOUT_FILE_FAULT_AT"),
                                       QString::number(QFileInfo(file).size() / 2)}});
    }

    // A mask of signals the running program's /proc status shows ("SigCgt:").
    quint64 statusMask(const char* key) const {
        QFile status(QStringLiteral("/proc/%1/status").arg(program_.processId()));
        if (!status.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
            if (line.startsWith(key))
                return line.mid(int(std::strlen(key))).trimmed().toULongLong(nullptr, 16);
        return 0;
    }

    QProcessEnvironment environment_; // without the faults
};

// A photo still being written by a camera import or a sync tool, or one on a
// network share that drops out, as the user opens it.
TEST_F(OutsideFaultsTest, APhotoCutShortWhileItIsReadIsRefusedAndTheProgramGoesOn) {
    const PhotoKind kinds[] = {PhotoKind::Png8, PhotoKind::Png16, PhotoKind::Tiff16};
    const QByteArray shown = "<job><image id='imageIn' src='%1'/><image id='imageOut' "
                             "src='out.png'/></job>";
    int number = 0;
    for (PhotoKind kind : kinds) {
        for (bool controlFile : {false, true}) {
            SCOPED_TRACE(std::string(test_support::photoKindName(kind)) +
                         (controlFile ? ", a control file's input" : ", on the command line"));
            const QString name =
                QStringLiteral("photo%1.%2").arg(++number).arg(test_support::photoKindSuffix(kind));
            const QString photo = path(name);
            ASSERT_TRUE(test_support::writeNoisyPhoto(photo, kind));
            const qint64 size = QFileInfo(photo).size();
            ASSERT_TRUE(QDir(path("data")).removeRecursively()); // each run's own log
            cutInHalfWhenRead(photo);
            if (controlFile) {
                const QString job = path("job.oztx");
                QFile file(job);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(QString::fromLatin1(shown).arg(name).toUtf8());
                file.close();
                EXPECT_EQ(runToEnd({QStringLiteral("--xmlgp"), job}), 12);
                EXPECT_TRUE(
                    log().contains(QStringLiteral("Cannot read the input image %1: ").arg(photo)))
                    << log().toStdString();
                EXPECT_FALSE(QFile::exists(path("out.png")));
            } else {
                start({photo});
                // Refused, and told: the message waits for the user.
                EXPECT_TRUE(waitForLog(QStringLiteral("ZtSourceImage: %1: ").arg(photo)))
                    << log().toStdString();
                QThread::msleep(300);
                EXPECT_EQ(program_.state(), QProcess::Running)
                    << "exit code " << program_.exitCode();
                program_.kill();
                program_.waitForFinished(10000);
            }
            EXPECT_EQ(QFileInfo(photo).size(), size / 2); // cut as it was read
            EXPECT_TRUE(dumps().isEmpty()) << dumps().join(' ').toStdString();
        }
    }
}

// A host that makes its result section as a sparse shared-memory file on a
// mount without room for it: the start ends at once, before the user
// works, instead of a bus error when the section is first touched. So does
// one whose section is too small for the image it names, and one handed
// over on a descriptor opened for less than reading and writing, of every
// kind, appending or not. Each result section stays as it was.
TEST_F(OutsideFaultsTest, AHostsSectionsThatCannotServeTheImageEndTheStartWithExitCode12) {
    constexpr int kSide = 64; // 16 KB at 8 bits
    const QByteArray picture(kSide * kSide * 4, char(200));
    struct Case {
        std::string name;
        std::function<int(QString* why)> resultSection;
        QString logged;
    };
    // The sections handed over on a descriptor of their own, held while the
    // program runs; the one of the case at hand, to see what it holds.
    std::vector<std::unique_ptr<host_sections::KindSection>> held;
    std::vector<Case> cases = {
        {"no room behind the result section",
         [&](QString* why) {
             // A filesystem of one page.
             const int fd = test_support::fileOnSmallFilesystem(4096, why);
             if (fd >= 0 && ::ftruncate(fd, picture.size()) != 0) {
                 ::close(fd);
                 return -1;
             }
             return fd;
         },
         QStringLiteral(
             "Host image not taken: The result section (shared memory): No space left on device")},
        {"a result section one pixel short",
         [&](QString*) {
             const int fd = ::memfd_create("host-result", 0);
             if (fd >= 0 && ::ftruncate(fd, picture.size() - 4) != 0) {
                 ::close(fd);
                 return -1;
             }
             return fd;
         },
         QStringLiteral("Host image not taken: The result section (shared memory) holds 16380 "
                        "bytes, the image needs 16384")},
    };
    struct Access {
        const char* name;
        int flags;
        const char* refusal;
    };
    const Access readOnly{"read-only", O_RDONLY,
                          "it is open only for reading, so the cut-out cannot be written into it"};
    const Access writeOnly{"write-only", O_WRONLY,
                           "it is open only for writing, so what it holds, which the cut-out "
                           "starts from, cannot be read"};
    auto handedOver = [&](host_sections::Kind kind, const Access& access) {
        return Case{std::string(host_sections::kindName(kind)) + ", " + access.name + ", appending",
                    [&held, &picture, kind, flags = access.flags](QString* why) {
                        held.push_back(std::make_unique<host_sections::KindSection>(kind, picture));
                        *why = held.back()->why();
                        return held.back()->fd() < 0 ? -1 : held.back()->reopen(flags | O_APPEND);
                    },
                    QStringLiteral(
                        "Host image not taken: The result section (%1, opened for appending): %2")
                        .arg(host_sections::programsName(kind), QLatin1String(access.refusal))};
    };
    for (const host_sections::Kind kind : host_sections::kEveryKind)
        cases.push_back(handedOver(kind, readOnly));
    cases.push_back(handedOver(host_sections::Kind::Memfd, writeOnly));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        const std::size_t before = held.size();
        const int result = c.resultSection(&why);
        if (result < 0) {
            std::printf("skipped: %s: %s\n", c.name.c_str(), qPrintable(why));
            continue;
        }
        const int section = held.size() > before ? held.back()->fd() : result;
        const QByteArray sectionBefore = host_sections::contentsOf(section);
        const int source = ::memfd_create("host-source", 0);
        ASSERT_GE(source, 0);
        ASSERT_EQ(::write(source, picture.constData(), size_t(picture.size())), picture.size());
        ASSERT_TRUE(QDir(path("data")).removeRecursively()); // each run's own log

        EXPECT_EQ(
            runToEnd({QStringLiteral("--gp"), QString::number(result, 16),
                      QString::number(source, 16), QString::number(kSide), QString::number(kSide),
                      QStringLiteral("8"), QStringLiteral("big"), QStringLiteral("Layer 1")}),
            12);
        EXPECT_TRUE(log().contains(c.logged)) << log().toStdString();
        EXPECT_TRUE(dumps().isEmpty()) << dumps().join(' ').toStdString();
        EXPECT_EQ(host_sections::contentsOf(section), sectionBefore);
        ::close(source);
        ::close(result);
    }
}

// A system that gives the program no thread at all (a container or a user
// slice at its task limit): the start ends with exit code 12 and says why,
// rather than freeze on its splash at the first picture Qt scales with the
// help of threads.
TEST_F(OutsideFaultsTest, AStartTheSystemGivesNoThreadForEndsWithExitCode12) {
    const QString refusal = path(QStringLiteral("no-threads"));
    QFile flag(refusal);
    ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
    flag.close();
    preload(THREAD_FAULTS_PRELOAD, {{QStringLiteral("CUTOUT_THREAD_FAULT_FILE"), refusal}});
    EXPECT_EQ(runToEnd({QStringLiteral(CUTOUT_TEST_DATA "/chelsea.png")}), 12);
    EXPECT_TRUE(log().contains(
        QStringLiteral("Start-up failed: the system would not start the program's threads")))
        << log().toStdString();
    EXPECT_TRUE(dumps().isEmpty()) << dumps().join(' ').toStdString();
}

// A logout, a kill or Ctrl+C ends the program as the signal asks (the
// program's own handlers remove a save's temporary file on the way: the
// replacing file's tests), and a hangup ignored when it started stays
// ignored, as under nohup.
TEST_F(OutsideFaultsTest, ASignalThatEndsTheProgramEndsItAndAnIgnoredOneStaysIgnored) {
    struct Case {
        int signal;
        bool ignoredAtStart;
    };
    for (const Case& c :
         {Case{SIGTERM, false}, Case{SIGHUP, false}, Case{SIGINT, false}, Case{SIGHUP, true}}) {
        SCOPED_TRACE(std::string(::strsignal(c.signal)) + (c.ignoredAtStart ? ", ignored" : ""));
        ASSERT_TRUE(QDir(path("data")).removeRecursively()); // each run's own log
        // Ignored here, it is ignored in the program this starts.
        const auto before = std::signal(c.signal, c.ignoredAtStart ? SIG_IGN : SIG_DFL);
        start({QStringLiteral(CUTOUT_TEST_DATA "/chelsea.png")});
        std::signal(c.signal, before);
        ASSERT_TRUE(waitForLog(QStringLiteral("Finding Edges in Image... - hasFinished")))
            << log().toStdString();
        const quint64 bit = quint64(1) << (c.signal - 1);
        EXPECT_EQ((statusMask("SigCgt:") & bit) != 0, !c.ignoredAtStart);
        EXPECT_EQ((statusMask("SigIgn:") & bit) != 0, c.ignoredAtStart);
        ::kill(pid_t(program_.processId()), c.ignoredAtStart ? SIGTERM : c.signal);
        ASSERT_TRUE(program_.waitForFinished(30000));
        EXPECT_EQ(program_.exitStatus(), QProcess::CrashExit); // ended by the signal
        EXPECT_TRUE(dumps().isEmpty()) << dumps().join(' ').toStdString();
    }
}

// Started with its output going to a pipe whose reader has gone (a pager
// that was quit, a launcher that ended), the program opens a photo, which
// writes a line to standard error, and works on.
TEST_F(OutsideFaultsTest, AProgramWhoseOutputNobodyReadsGoesOn) {
    const QString photo = path("photo.png");
    ASSERT_TRUE(test_support::writeNoisyPhoto(photo, PhotoKind::Png8));
    // Everything the child needs, made before it starts.
    const QByteArray program = QByteArrayLiteral(CUTOUT_PROGRAM);
    const QByteArray argument = QFile::encodeName(photo);
    std::vector<QByteArray> environment;
    for (const QString& entry : program_.processEnvironment().toStringList())
        environment.push_back(entry.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(argument.constData()),
                    nullptr};

    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    ::close(pipe[0]); // the reader is gone
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As a shell or a launcher starts it: the signal's default action.
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(pipe[1], STDOUT_FILENO);
        ::dup2(pipe[1], STDERR_FILENO);
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    ::close(pipe[1]);

    // Analysed once the photo is open, which is after its line was written.
    int status = 0;
    bool ended = false;
    QElapsedTimer clock;
    clock.start();
    while (!ended && clock.elapsed() < 60000 &&
           !log().contains(QStringLiteral("Finding Edges in Image... - hasFinished"))) {
        ended = ::waitpid(child, &status, WNOHANG) == child;
        QThread::msleep(50);
    }
    if (!ended) ended = ::waitpid(child, &status, WNOHANG) == child;
    EXPECT_FALSE(ended) << (WIFSIGNALED(status) ? "killed by signal " : "exit code ")
                        << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
    EXPECT_TRUE(log().contains(QStringLiteral("Finding Edges in Image... - hasFinished")))
        << log().toStdString();
    // A file grown past the shell's size limit fails its write (EFBIG, "File
    // too large") as on a full disk, and does not end the program either.
    quint64 ignored = 0;
    QFile processStatus(QStringLiteral("/proc/%1/status").arg(child));
    if (!ended && processStatus.open(QIODevice::ReadOnly | QIODevice::Text))
        for (QByteArray line = processStatus.readLine(); !line.isEmpty();
             line = processStatus.readLine())
            if (line.startsWith("SigIgn:"))
                ignored = line.mid(7).trimmed().toULongLong(nullptr, 16);
    EXPECT_TRUE(ignored & (quint64(1) << (SIGXFSZ - 1))) << std::hex << ignored;
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    EXPECT_TRUE(dumps().isEmpty()) << dumps().join(' ').toStdString();
}

} // namespace
