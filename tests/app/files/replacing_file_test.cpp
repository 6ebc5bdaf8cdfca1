// Files written in place of others only once complete: every writer of the
// program saves over a file whose name is as long as the folder allows, a
// step that fails says why and leaves the earlier file as it was, and the
// file replaced keeps its permissions and its links.
#include "files/descriptor_writer.h"
#include "files/png_io.h"
#include "files/replacing_file.h"
#include "files/tiff_io.h"
#include "files/unfinished_files.h"
#include "support/file_size_limit.h"
#include "support/pipe_watch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Four pixels of one grey, at 8 or 16 bits.
template <typename Sample> struct Pixels {
    explicit Pixels(Sample grey) : samples(16, grey) {}
    PixelView<Sample> view() {
        return PixelView<Sample>{2, 2, samples.data(), 2 * PixelView<Sample>::pixelBytes};
    }
    std::vector<Sample> samples;
};

// A writer of the program and what it writes, told apart by `grey`.
struct Writer {
    const char* what;
    std::function<bool(const QString& file, int grey, QString* error)> write;
};

const Writer kWriters[] = {
    {"PNG",
     [](const QString& file, int grey, QString* error) {
         return png_io::write(file, Pixels<quint8>(quint8(grey)).view(), error);
     }},
    {"16-bit TIFF",
     [](const QString& file, int grey, QString* error) {
         return tiff_io::write(file, Pixels<quint16>(quint16(grey * 257)).view(), error);
     }},
    {"bytes",
     [](const QString& file, int grey, QString* error) {
         return descriptor_writer::writeFile(
             file,
             [grey](QIODevice& out, QString*) {
                 return out.write(QByteArray(100, char(grey))) == 100;
             },
             error);
     }},
};

// What a regular file holds; nothing for anything else (a pipe would hold
// the test in its open).
QByteArray contentOf(const QString& file) {
    if (!QFileInfo(file).isFile()) return QByteArray();
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

void writeBytes(const QString& file, const QByteArray& bytes) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(out.write(bytes), bytes.size());
}

// The files in `folder`, hidden ones too.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

class ReplacingFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }
    QString path(const QString& name) const { return folder_.filePath(name); }

    QTemporaryDir folder_;
};

// A logout (SIGHUP, SIGTERM), a kill (SIGTERM) or Ctrl+C (SIGINT) while a
// file is saved: the program ends as the signal ends it, the file that was
// there stays as it was, and no temporary file is left beside it.
TEST_F(ReplacingFileTest, ASignalThatEndsTheProgramDuringASaveLeavesNoTemporaryFile) {
    const QString file = path(QStringLiteral("cutout.png"));
    writeBytes(file, "the earlier cut-out");
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(::strsignal(signal));
        EXPECT_EXIT(
            {
                // As a shell starts the program: each signal at its default action.
                std::signal(signal, SIG_DFL);
                unfinished_files::removeOnTermination();
                QString error;
                descriptor_writer::writeFile(
                    file,
                    [signal](QIODevice& out, QString*) {
                        if (out.write(QByteArray(1 << 20, 'x')) != 1 << 20) std::_Exit(3);
                        out.waitForBytesWritten(-1);
                        std::raise(signal);
                        return true;
                    },
                    &error);
                std::_Exit(4); // the signal did not end the program
            },
            ::testing::KilledBySignal(signal), "");
        EXPECT_EQ(filesIn(folder_.path()), QStringList{QStringLiteral("cutout.png")});
        EXPECT_EQ(contentOf(file), QByteArray("the earlier cut-out"));
    }
}

// A temporary name made of the whole name and a few letters more would not
// fit beside a name as long as the folder allows: such a file could be
// written once and never saved over.
TEST_F(ReplacingFileTest, AFileWhoseNameIsAsLongAsAllowedIsSavedOverByEveryWriter) {
    const QString e = QString::fromUtf8("\xc3\xa9"); // two bytes in the file's name
    const QString names[] = {
        QString(200, 'a'),
        QString(249, 'b'),
        QString(255, 'c'),
        // A name of 255 bytes whose cut for the temporary name falls inside a letter.
        QStringLiteral("d") + e.repeated(127),
    };
    for (const Writer& writer : kWriters) {
        for (const QString& name : names) {
            SCOPED_TRACE(std::string(writer.what) + " to a name of " +
                         std::to_string(QFile::encodeName(name).size()) + " bytes");
            const QString file = path(name);
            QString error;
            ASSERT_TRUE(writer.write(file, 10, &error)) << error.toStdString();
            const QByteArray first = contentOf(file);
            EXPECT_TRUE(writer.write(file, 200, &error)) << error.toStdString();
            EXPECT_NE(contentOf(file), first);
            EXPECT_EQ(filesIn(folder_.path()), QStringList{name});
            ASSERT_TRUE(QFile::remove(file));
        }
    }
}

TEST_F(ReplacingFileTest, EveryStepThatFailsSaysWhyAndLeavesTheEarlierFileAsItWas) {
    struct Case {
        const char* what;
        const char* name;
        std::function<void(const QString& file)> prepare;
        // Saves the file; answers why it could not.
        std::function<QString(const QString& file)> save;
        const char* reason;
    };
    const auto keepEarlier = [](const QString& file) { writeBytes(file, "the earlier file"); };
    const auto writeSome = [](const QString& name) {
        ReplacingFile file(name);
        const bool saved = file.open() && ::write(file.handle(), "new", 3) == 3 && file.commit();
        EXPECT_FALSE(file.isOpen());
        return saved ? QString() : file.errorString();
    };
    const Case cases[] = {
        {"a folder that is missing", "missing/out.png", {}, writeSome, "No such file or directory"},
        {"a name longer than allowed", nullptr, {}, writeSome, "File name too long"},
        {"a folder where the file is", "folder",
         [](const QString& file) { ASSERT_TRUE(QDir().mkdir(file)); }, writeSome,
         "it is a folder, not a file"},
        {"a named pipe where the file is", "pipe",
         [](const QString& file) { ASSERT_TRUE(test_support::makePipe(file)); }, writeSome,
         "it is a named pipe, not a file"},
        {"a disk that fills up", "full.png", keepEarlier,
         [](const QString& file) {
             const test_support::FileSizeLimit limit(2);
             QString error;
             EXPECT_FALSE(kWriters[0].write(file, 50, &error));
             return error;
         },
         "File too large"},
        {"a folder put in the file's place before the commit", "moved.png", keepEarlier,
         [](const QString& name) {
             ReplacingFile file(name);
             EXPECT_TRUE(file.open());
             EXPECT_TRUE(QFile::remove(name));
             EXPECT_TRUE(QDir().mkdir(name));
             EXPECT_FALSE(file.commit());
             return file.errorString();
         },
         "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(c.name ? QString::fromUtf8(c.name) : QString(256, 'x'));
        if (c.prepare) c.prepare(file);
        const QByteArray content = contentOf(file);
        const auto others = [&] {
            QStringList files = filesIn(folder_.path());
            files.removeAll(QFileInfo(file).fileName());
            return files;
        };
        const QStringList before = others();
        EXPECT_EQ(c.save(file), QString::fromUtf8(c.reason));
        // Nothing half-written is left beside it, and what was there stays.
        EXPECT_EQ(others(), before);
        if (QFileInfo(file).isFile()) {
            EXPECT_EQ(contentOf(file), content);
        }
    }
}

// The file written takes the place of the one a link points to, and that
// file's permissions; a new file gets the usual ones.
TEST_F(ReplacingFileTest, TheReplacedFileKeepsItsPermissionsAndItsLinks) {
    const QString real = path("real.png");
    const QString link = path("link.png");
    writeBytes(real, "earlier");
    ASSERT_TRUE(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(QFile::link(real, link));
    struct stat before;
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &before), 0);

    QString error;
    ASSERT_TRUE(kWriters[0].write(link, 50, &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), real);
    EXPECT_TRUE(contentOf(real).startsWith("\x89PNG"));
    struct stat after;
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);

    const mode_t mask = ::umask(022);
    ::umask(mask);
    const QString fresh = path("fresh.png");
    ASSERT_TRUE(kWriters[0].write(fresh, 50, &error)) << error.toStdString();
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0666 & ~mask);
    EXPECT_EQ(filesIn(folder_.path()), (QStringList{"fresh.png", "link.png", "real.png"}));
}

} // namespace
