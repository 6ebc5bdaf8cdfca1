// Files read through their descriptors as the decoders take them: a device
// that fails its read with the reason when the file is cut short or fails
// under it, and a 16-bit PNG reader that learns a PNG's kind from its header
// and hands one of another kind on without reading the rest.
#include "files/descriptor_reader.h"
#include "files/png_io.h"

#include "support/file_faults.h"
#include "support/noisy_photos.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using test_support::PhotoKind;

TEST(DescriptorDevice, AFileCutShortOrFailingUnderTheReadFailsItWithTheReason) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("bytes"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(QByteArray(100000, 'x')), 100000);
    file.close();

    struct Case {
        const char* name;
        file_faults::Fault fault;
        const char* reason;
    };
    for (const Case& c : {Case{"cut short", file_faults::Fault::CutShort, "cut short"},
                          Case{"failing", file_faults::Fault::ReadError, "Input/output error"}}) {
        SCOPED_TRACE(c.name);
        const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);
        DescriptorDevice device(descriptor);
        ASSERT_TRUE(device.openForReading());
        EXPECT_EQ(device.size(), 100000);
        // What lies before the fault reads as it is, wherever the read starts.
        file_faults::ScopedFault fault(path.toLocal8Bit().constData(), c.fault, 60000);
        ASSERT_TRUE(fault.armed());
        ASSERT_TRUE(device.seek(1000));
        EXPECT_EQ(device.read(40000), QByteArray(40000, 'x'));
        EXPECT_TRUE(device.failure().isEmpty());
        // The rest is refused, with the reason, and nothing made up.
        const QByteArray rest = device.read(60000);
        EXPECT_LT(rest.size(), 60000);
        EXPECT_TRUE(device.failure().contains(QLatin1String(c.reason)))
            << device.failure().toStdString();
        ::close(descriptor);
        if (c.fault == file_faults::Fault::CutShort) {
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray(100000, 'x'));
            file.close();
        }
    }
}

// Only the header of an 8-bit PNG is read by the 16-bit reader: the file is
// of another kind, whatever its pixels hold. A 16-bit PNG is read whole,
// and refused with the reason when that fails.
TEST(PngRgb16, APngOfAnotherKindIsHandedOnFromItsHeader) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (PhotoKind kind : {PhotoKind::Png8, PhotoKind::Png16}) {
        SCOPED_TRACE(test_support::photoKindName(kind));
        const QString path = folder.filePath(QStringLiteral("%1.png").arg(int(kind)));
        ASSERT_TRUE(test_support::writeNoisyPhoto(path, kind));
        file_faults::ScopedFault fault(path.toLocal8Bit().constData(),
                                       file_faults::Fault::ReadError, 64);
        ASSERT_TRUE(fault.armed());
        PixelStore16 pixels;
        const ImageReadResult result = png_io::readRgb16(path, pixels);
        if (kind == PhotoKind::Png8) {
            EXPECT_EQ(result.status, ImageReadResult::WrongKind) << result.error.toStdString();
            EXPECT_FALSE(file_faults::struck());
        } else {
            EXPECT_EQ(result.status, ImageReadResult::Failed);
            EXPECT_TRUE(result.error.contains(QLatin1String("Input/output error")))
                << result.error.toStdString();
        }
        EXPECT_TRUE(pixels.isEmpty());
    }
}

} // namespace
