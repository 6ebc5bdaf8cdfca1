// The image written out: PNG and TIFF at 8 and 16 bits, and the map that
// stores it in a project.
#include "files/zt_source_image.h"

#include "files/png_io.h"
#include "image_fixtures.h"
#include "support/test_environment.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

#include <tiffio.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using fixtures::Bgra16;
using fixtures::Bgra8;
using fixtures::pixelAt;

// Six by four keeps every loop below short while still giving several distinct x and y values.
// Each test that walks pixels uses these bounds for both its store and its loop.
constexpr int kWidth = 6, kHeight = 4;

PixelStore16 samples16() {
    return fixtures::store16(kWidth, kHeight,
                             [](int x, int y) { return fixtures::samplePixel(x, y, true); });
}

PixelStore8 samples8() {
    return fixtures::store8(kWidth, kHeight, [](int x, int y) {
        // With x at most 5 and y at most 3, blue reaches 200, green 180, red 15 and alpha falls to
        // 105. No cast wraps, and most pixels are not opaque, so any premultiplying of alpha would
        // change the samples.
        return Bgra8{uchar(40 * x), uchar(60 * y), uchar(7 + x + y), uchar(255 - 30 * x)};
    });
}

// The pixels of an 8-bit PNG or TIFF as blue, green, red, alpha, read by
// other readers than ours.
std::vector<Bgra8> pngPixels8(const QString& path) {
    std::vector<Bgra8> pixels;
    // Qt's own reader is used, not ZtSourceImage, so the file is judged by code other than the
    // code that wrote it.
    const QImage image(path);
    // Only the non-premultiplied 32-bit format gives back the stored channels unchanged. Any other
    // format is reported as a failure, and an empty vector is returned so the size check fails
    // too.
    if (image.format() != QImage::Format_ARGB32) {
        ADD_FAILURE() << "read as format " << image.format();
        return pixels;
    }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // QRgb is unpacked with Qt's accessors and reordered to match the fixture's blue,
            // green, red, alpha order.
            pixels.push_back({uchar(qBlue(p)), uchar(qGreen(p)), uchar(qRed(p)), uchar(qAlpha(p))});
        }
    return pixels;
}

std::vector<Bgra8> tiffPixels8(const QString& path) {
    std::vector<Bgra8> pixels;
    // The path goes through the file system's encoding because libtiff takes a C string. A null
    // handle means the file could not be opened as TIFF.
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tiff) {
        ADD_FAILURE() << "cannot open";
        return pixels;
    }
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, samples = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    // Non-fatal checks: the file is still read, but a wrong depth or sample count fails the test.
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(samples, 4);
    // One scanline's worth of bytes, sized by libtiff from the file's own tags.
    std::vector<uchar> line(std::size_t(TIFFScanlineSize(tiff)));
    // The loop stops when there are not four samples per pixel, so the four-byte stride below
    // never reads past a shorter line.
    for (uint32_t y = 0; y < height && samples == 4; ++y) {
        // TIFFReadScanline returns 1 on success. Failures are reported, but the loop goes on to
        // the next row.
        EXPECT_EQ(TIFFReadScanline(tiff, line.data(), y, 0), 1);
        for (uint32_t x = 0; x < width; ++x) {
            const uchar* p = line.data() + 4 * x;
            // The file holds red, green, blue, alpha. Swapping the first and third bytes gives the
            // fixture's order.
            pixels.push_back({p[2], p[1], p[0], p[3]});
        }
    }
    TIFFClose(tiff);
    return pixels;
}

// ---------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------

struct SaveCase {
    const char* name;
    int fileType;
    const char* suffix;
};

// Makes gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const SaveCase& c, std::ostream* out) {
    *out << c.name;
}

// Each TEST_P below runs once for each of these two entries.
const SaveCase saveCases[] = {
    {"Png", ZtSourceImage::PngFile, "png"},
    {"Tiff", ZtSourceImage::TiffFile, "tif"},
};

class SaveTest : public ::testing::TestWithParam<SaveCase> {};

// A 16-bit file saves back with identical samples and loads again at 16 bits.
TEST_P(SaveTest, SixteenBitsComeBackUnchanged) {
    const SaveCase c = GetParam();
    fixtures::Folder folder;
    const PixelStore16 want = samples16();
    // The 16-bit input is written as a PNG, so the first load exercises the 16-bit read path
    // before any save.
    ASSERT_TRUE(fixtures::qtImage16(want.view(), true).save(folder.path("in.png")));
    ZtSourceImage image(folder.path("in.png"));
    ASSERT_EQ(image.format(), ZtSourceImage::Format16);

    // The filename and the file type are set separately; save() needs the type, as
    // WithoutAFileTypeWritesNothing shows.
    image.setFilename(folder.path(QStringLiteral("out.") + c.suffix));
    image.setFileType(c.fileType);
    ASSERT_TRUE(image.save());

    ZtSourceImage again(image.filename());
    ASSERT_TRUE(again.isValid());
    EXPECT_EQ(again.format(), ZtSourceImage::Format16);
    EXPECT_EQ(again.fileType(), c.fileType);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(pixelAt(again.view16(), x, y), pixelAt(want.view(), x, y))
                << "at " << x << ", " << y;
}

// The file holds exactly the samples (red, green, blue, alpha), and loads
// again at 8 bits. (Qt's TIFF reader premultiplies alpha, so the TIFF's
// samples are checked in the file itself.)
TEST_P(SaveTest, EightBitsAreWrittenExactly) {
    const SaveCase c = GetParam();
    fixtures::Folder folder;
    PixelStore8 host = samples8();
    // Built over the host's 8-bit pixels with a target name but no type yet; the type is set on
    // the next line.
    ZtSourceImage image(host.view(), folder.path(QStringLiteral("out.") + c.suffix));
    image.setFileType(c.fileType);
    ASSERT_TRUE(image.save());

    // TIFF samples are read with libtiff directly and PNG samples with Qt, so neither read depends
    // on ZtSourceImage.
    const std::vector<Bgra8> written = c.fileType == ZtSourceImage::TiffFile
                                           ? tiffPixels8(image.filename())
                                           : pngPixels8(image.filename());
    // Size is checked first, so the indexed comparison below cannot run past the vector.
    ASSERT_EQ(written.size(), std::size_t(kWidth * kHeight));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(written[std::size_t(y * kWidth + x)], pixelAt(host.view(), x, y))
                << "at " << x << ", " << y;

    ZtSourceImage again(image.filename());
    ASSERT_TRUE(again.isValid());
    EXPECT_EQ(again.format(), ZtSourceImage::Format8);
    EXPECT_EQ(again.fileType(), c.fileType);
    // After reloading, pixels are compared only for PNG. For TIFF the samples were already checked
    // in the file above.
    if (c.fileType == ZtSourceImage::PngFile) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(pixelAt(again.view8(), x, y), pixelAt(host.view(), x, y));
    }
}

// The host's full scale 32768 is saved as 65535; samples above it as 65535 too.
TEST_P(SaveTest, HostSamplesAreSavedAtFullScale65535) {
    const SaveCase c = GetParam();
    fixtures::Folder folder;
    // One row of three pixels, one for each case: exactly full scale, half of it, and above it.
    // The lambda ignores y.
    PixelStore16 host = fixtures::store16(3, 1, [](int x, int) {
        const quint16 v[3] = {32768, 16384, 50000};
        return Bgra16{v[x], 0, 1, 32768};
    });
    ZtSourceImage image(host.view(), folder.path(QStringLiteral("host.") + c.suffix));
    image.setFileType(c.fileType);
    ASSERT_TRUE(image.save());
    EXPECT_EQ(image.format(), ZtSourceImage::FormatHost16);
    // The first sample is blue 32768. It staying 32768 shows the save scaled a copy, not the
    // host's buffer.
    EXPECT_EQ(host.data()[0], 32768); // the host's own pixels stay as they are

    ZtSourceImage again(image.filename());
    ASSERT_EQ(again.format(), ZtSourceImage::Format16);
    EXPECT_EQ(pixelAt(again.view16(), 0, 0), (Bgra16{65535, 0, 1, 65535}));
    // 16384 is half of 32768, and half of 65535 is 32767.5, stored as 32767. Red 1 would scale to
    // about 1.99 and stays 1, which fits rounding down.
    EXPECT_EQ(pixelAt(again.view16(), 1, 0), (Bgra16{32767, 0, 1, 65535}));
    // 50000 is above 32768 and is clamped to 65535 instead of scaling past the 16-bit range.
    EXPECT_EQ(pixelAt(again.view16(), 2, 0), (Bgra16{65535, 0, 1, 65535}));
}

// The system's reason comes back, for the user to be told.
TEST_P(SaveTest, AFileThatCannotBeCreatedIsNotWrittenAndSaysWhy) {
    const SaveCase c = GetParam();
    PixelStore8 host = samples8();
    fixtures::Folder folder;
    // A regular file where a folder should be: refused even to root.
    const QString plain = folder.path("plain");
    fixtures::writeFile(plain, QByteArray("not a folder"));
    struct Where {
        QString file;
        const char* reason;
    };
    // The expected reasons are the C library's texts for a missing path and for a path through a
    // non-folder.
    const Where wheres[] = {
        {QStringLiteral("/nonexistent/folder/out.") + c.suffix, "No such file or directory"},
        {plain + QStringLiteral("/out.") + c.suffix, "Not a directory"},
    };
    for (const Where& where : wheres) {
        SCOPED_TRACE(where.file.toStdString());
        ZtSourceImage image(host.view(), where.file);
        image.setFileType(c.fileType);
        // The preset value makes a save that fails without filling in the reason show up as a
        // mismatch.
        QString reason = QStringLiteral("unset");
        EXPECT_FALSE(image.save(&reason));
        EXPECT_EQ(reason, QLatin1String(where.reason));
    }
}

// An export that fails half-way (the disk is full) leaves the last good
// cut-out of that name as it was, and no partial file beside it.
TEST_P(SaveTest, AnExportThatFailsLeavesTheLastGoodFileAsItWas) {
    const SaveCase c = GetParam();
    fixtures::Folder folder;
    const QString name = folder.path(QStringLiteral("cutout.") + c.suffix);
    PixelStore8 good = samples8();
    ZtSourceImage first(good.view(), name);
    first.setFileType(c.fileType);
    ASSERT_TRUE(first.save());
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The good file's bytes are kept so the failed save can be checked byte for byte against them.
    const QByteArray goodBytes = file.readAll();
    file.close();

    // Noise does not compress: far more than the limit lets through.
    PixelStore8 large = fixtures::store8(256, 256, [](int x, int y) {
        // Unsigned arithmetic wraps in 32 bits, so x and y are mixed into scattered bits. The top
        // three bytes become blue, green and red, and alpha is always 255.
        const uint v = uint(x * 7919 + y * 104729) * 2654435761u;
        return Bgra8{uchar(v >> 24), uchar(v >> 16), uchar(v >> 8), 255};
    });
    ZtSourceImage second(large.view(), name);
    second.setFileType(c.fileType);
    QString reason;
    {
        // The limit is held only inside these braces, so reading the file back below is not
        // limited.
        const fixtures::FileSizeLimit full(16384);
        EXPECT_FALSE(second.save(&reason));
    }
    EXPECT_EQ(reason, QStringLiteral("File too large"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), goodBytes);
    // The folder must hold only the original name: no temporary or partial file may be left beside
    // it.
    EXPECT_EQ(QDir(QFileInfo(name).path()).entryList(QDir::Files),
              QStringList{QFileInfo(name).fileName()});
}

// The naming lambda makes the test names end in Png or Tiff instead of an index.
INSTANTIATE_TEST_SUITE_P(Formats, SaveTest, ::testing::ValuesIn(saveCases),
                         [](const ::testing::TestParamInfo<SaveCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ZtSourceImageSave, WithoutAFileTypeWritesNothing) {
    fixtures::Folder folder;
    PixelStore8 host = samples8();
    ZtSourceImage image(host.view(), folder.path("out.png"));
    EXPECT_FALSE(image.save());
    EXPECT_FALSE(QFile::exists(image.filename()));
}

// ---------------------------------------------------------------------------
// Project map
// ---------------------------------------------------------------------------

// The map as a project file carries it: through a data stream.
QVariant throughStream(const QVariant& value) {
    QByteArray bytes;
    {
        // The writer lives in its own scope, so it is finished with the bytes before the reader is
        // made.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Writing and reading must use the same stream version, or the QVariant may not read back.
        out.setVersion(QDataStream::Qt_4_5);
        out << value;
    }
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_5);
    QVariant read;
    in >> read;
    return read;
}

struct MapCase {
    const char* name;
    int master;
    int format;
};

void PrintTo(const MapCase& c, std::ostream* out) {
    *out << c.name;
}

class MapTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapTest, RoundTripKeepsMasterFormatAndPixels) {
    const MapCase c = GetParam();
    fixtures::Folder folder;
    PixelStore8 host8 = samples8();
    PixelStore16 host16 = samples16();
    // A host's samples, at most 32768.
    PixelStore16 hostScale = fixtures::store16(kWidth, kHeight, [](int x, int y) {
        // Blue reaches 25000 and green stays between 32765 and 32768, so every sample is at most
        // the host's full scale of 32768.
        return Bgra16{quint16(5000 * x), quint16(32768 - y), 0, 32768};
    });
    std::unique_ptr<ZtSourceImage> image;
    switch (c.master) {
    case ZtSourceImage::DisplayMaster: {
        QImage picture(kWidth, kHeight, QImage::Format_ARGB32);
        // Each row is 6 × 4 = 24 bytes, already a multiple of four. QImage then has no row
        // padding, so one flat copy fills it.
        std::memcpy(picture.bits(), host8.data(), host8.sampleCount());
        ASSERT_TRUE(picture.save(folder.path("in.png")));
        image = std::make_unique<ZtSourceImage>(folder.path("in.png"));
        break;
    }
    case ZtSourceImage::Master16:
        if (c.format == ZtSourceImage::Format16) {
            ASSERT_TRUE(fixtures::qtImage16(host16.view(), true).save(folder.path("in.png")));
            image = std::make_unique<ZtSourceImage>(folder.path("in.png"));
        } else {
            image = std::make_unique<ZtSourceImage>(hostScale.view(), "host layer");
        }
        break;
    default:
        image = std::make_unique<ZtSourceImage>(host8.view(), "host layer");
        break;
    }
    // These checks confirm that each construction route really produced the case's master and
    // format before the round trip is tested.
    ASSERT_EQ(image->imageMaster(), c.master);
    ASSERT_EQ(image->format(), c.format);

    // The map goes through a stream as a project file would, so only what the stream keeps can
    // survive.
    const QVariant map = throughStream(image->toVariant());
    ZtSourceImage read(map);

    ASSERT_TRUE(read.isValid());
    EXPECT_EQ(read.imageMaster(), c.master);
    EXPECT_EQ(read.format(), c.format);
    EXPECT_EQ(read.filename(), image->filename());
    // An image read from a map owns its pixels and carries no file type, whatever the source image
    // had.
    EXPECT_FALSE(read.externalBuffer());
    EXPECT_EQ(read.fileType(), ZtSourceImage::NoFileType);
    EXPECT_EQ(read.checksum(), image->checksum());
    EXPECT_EQ(read.displayImage(), image->displayImage());
    // Pixels are compared only for 16-bit masters. The others are covered by the display image
    // comparison above.
    if (c.master == ZtSourceImage::Master16) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(pixelAt(read.view16(), x, y), pixelAt(image->view16(), x, y));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Masters, MapTest,
    ::testing::Values(MapCase{"DisplayImage", ZtSourceImage::DisplayMaster, ZtSourceImage::Format8},
                      MapCase{"SixteenBitFile", ZtSourceImage::Master16, ZtSourceImage::Format16},
                      MapCase{"SixteenBitHost", ZtSourceImage::Master16,
                              ZtSourceImage::FormatHost16},
                      MapCase{"EightBitHost", ZtSourceImage::Master8, ZtSourceImage::Format8}),
    [](const ::testing::TestParamInfo<MapCase>& info) { return std::string(info.param.name); });

TEST(ZtSourceImageMap, StoresPngBytesOfTheMaster) {
    PixelStore16 host = fixtures::store16(2, 2, [](int, int) { return Bgra16{1, 2, 3, 32768}; });
    const QVariantMap map = ZtSourceImage(host.view(), "layer").toVariant().toMap();
    EXPECT_EQ(map.value("valid_"), QVariant(true));
    EXPECT_EQ(map.value("filename_"), QVariant(QStringLiteral("layer")));
    // Format and master are kept as plain integers in the map and checked here against fixed
    // values.
    EXPECT_EQ(map.value("format_"), QVariant(3));
    EXPECT_EQ(map.value("imageMaster_"), QVariant(1));
    // A PNG of red, green, blue and alpha at 16 bits, the samples unscaled.
    const QByteArray png = map.value("imageImage_").toByteArray();
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    // Byte 24 is the header's bit depth and byte 25 its colour type; 6 means red, green, blue with
    // alpha.
    EXPECT_EQ(png[24], char(16));
    EXPECT_EQ(png[25], char(6));
    PixelStore16 decoded;
    ASSERT_TRUE(png_io::decodeRgba16(png, decoded).ok());
    // Decoding gives back the samples exactly, with alpha 32768 not scaled to 65535 as it is when
    // saving to a file.
    EXPECT_EQ(pixelAt(decoded.view(), 1, 1), (Bgra16{1, 2, 3, 32768}));
}

TEST(ZtSourceImageMap, AnOldMapWithoutMasterAndFormatHoldsADisplayImage) {
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(qRgb(9, 8, 7));
    QVariantMap map;
    map.insert("valid_", true);
    map.insert("filename_", QStringLiteral("old.jpg"));
    // An older map stores a QImage itself and has no master or format keys.
    map.insert("imageImage_", picture);

    ZtSourceImage read(throughStream(map));

    ASSERT_TRUE(read.isValid());
    EXPECT_EQ(read.imageMaster(), ZtSourceImage::DisplayMaster);
    EXPECT_EQ(read.format(), ZtSourceImage::Format8);
    // An RGB32 picture comes back as ARGB32 with alpha filled as 255.
    EXPECT_EQ(read.displayImage().format(), QImage::Format_ARGB32);
    EXPECT_EQ(read.displayImage().pixel(2, 1), qRgba(9, 8, 7, 255));
}

// A damaged project must not end the program: the image is invalid.
TEST(ZtSourceImageMap, DamagedPngBytesGiveAnInvalidImage) {
    // Both byte-backed masters must fail in the same way.
    for (int master : {int(ZtSourceImage::Master16), int(ZtSourceImage::Master8)}) {
        QVariantMap map;
        map.insert("valid_", true);
        map.insert("filename_", QStringLiteral("layer"));
        map.insert("format_", master == ZtSourceImage::Master16 ? 2 : 1);
        map.insert("imageMaster_", master);
        // Sixteen bytes that end before any image data, so decoding cannot succeed.
        map.insert("imageImage_", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16));

        // Braces, because parentheses here would declare a function instead of an object.
        ZtSourceImage read{QVariant(map)};

        EXPECT_FALSE(read.isValid()) << "master " << master;
        EXPECT_EQ(read.checksum(), 0);
        // An invalid image also gives no checksum and no pixel data to the engine.
        EXPECT_EQ(read.engineView().data, nullptr);
    }
}

} // namespace
