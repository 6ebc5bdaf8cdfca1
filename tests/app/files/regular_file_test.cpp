// The check that only regular files are read: a named pipe, a folder, a
// device or a missing file is refused with its reason, without waiting on a
// pipe, and a regular file (also through a link) is opened under its name.
#include "files/regular_file.h"
#include "support/pipe_watch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using test_support::makePipe;
using test_support::PipeWatch;

const QString kPipeReason = QStringLiteral("it is a named pipe, not a file");
const QString kFolderReason = QStringLiteral("it is a folder, not a file");
const QString kDeviceReason = QStringLiteral("it is a device, not a file");

TEST(RegularFile, OnlyARegularFileIsCheckedOrOpened) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString regular = folder.filePath("photo.png");
    {
        QFile out(regular);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("picture bytes");
    }
    const QString pipe = folder.filePath("pipe.png");
    ASSERT_TRUE(makePipe(pipe));
    ASSERT_TRUE(QDir().mkdir(folder.filePath("folder.png")));
    ASSERT_TRUE(QFile::link(regular, folder.filePath("link.png")));
    ASSERT_TRUE(QFile::link(pipe, folder.filePath("link-to-pipe.png")));

    struct Case {
        const char* name;
        QString reason; // empty: taken
    };
    const Case cases[] = {
        {"photo.png", {}},
        {"link.png", {}},
        {"pipe.png", kPipeReason},
        {"link-to-pipe.png", kPipeReason},
        {"folder.png", kFolderReason},
        {"/dev/null", kDeviceReason},
        {"missing.png", QStringLiteral("No such file or directory")},
    };
    // The open of a pipe may look at it, but never wait on it.
    PipeWatch watch({pipe}, 5000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QString::fromLatin1(c.name).startsWith('/')
                                 ? QString::fromLatin1(c.name)
                                 : folder.filePath(QString::fromLatin1(c.name));
        const bool taken = c.reason.isEmpty();

        QString checked;
        EXPECT_EQ(regular_file::check(path, &checked), taken);
        EXPECT_EQ(checked, c.reason);

        QString opened;
        const int descriptor = regular_file::openDescriptor(path, &opened);
        EXPECT_EQ(descriptor >= 0, taken);
        EXPECT_EQ(opened, c.reason);
        if (descriptor >= 0) {
            // Reads as a plain descriptor's: they wait for data as usual.
            EXPECT_EQ(::fcntl(descriptor, F_GETFL) & O_NONBLOCK, 0);
            ::close(descriptor);
        }

        regular_file::File file(path);
        QString why;
        EXPECT_EQ(file.openForReading(&why), taken);
        EXPECT_EQ(why, c.reason);
        if (taken) {
            // Opened under its name, so that readers can go by its suffix,
            // and mapped as any file opened by name.
            EXPECT_EQ(file.fileName(), path);
            EXPECT_EQ(file.size(), 13);
            const uchar* mapped = file.map(0, file.size());
            ASSERT_NE(mapped, nullptr);
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(mapped), 13),
                      QByteArray("picture bytes"));
        }
    }
    EXPECT_FALSE(watch.readerCame()) << "a pipe was waited on";
}

} // namespace
