// Loading image files: 16-bit PNG and TIFF keep their 16 bits, everything else
// is read at 8 bits (other TIFFs by the program's own reader, the rest through
// Qt); files no stage reads warn once.
#include "files/png_io.h"
#include "files/tiff_io.h"
#include "files/zt_source_image.h"

#include "files/main_window_hooks.h"
#include "image_fixtures.h"
#include "shell/services/shell_functions.h"
#include "support/test_environment.h"

#include <QFile>
#include <QImage>

#include <tiffio.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

namespace {

using fixtures::Bgra16;
using fixtures::pixelAt;

constexpr int kWidth = 7, kHeight = 5;

PixelStore16 samples(bool withAlpha) {
    return fixtures::store16(kWidth, kHeight, [withAlpha](int x, int y) {
        return fixtures::samplePixel(x, y, withAlpha);
    });
}

// A tiled 16-bit RGB TIFF (Qt writes strips only), 4 x 4 tiles of 16 x 16.
void writeTiledTiff(const QString& path, const PixelView16& pixels) {
    // TIFFOpen with "w" creates or truncates the file; a null result fails the test and, since the
    // function returns void, returns at once.
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    ASSERT_NE(tiff, nullptr);
    // Every tag is set before the first TIFFWriteTile, because libtiff fixes the layout when data
    // is first written. libtiff also requires tile sides that are multiples of 16.
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(pixels.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(pixels.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, uint32_t(16));
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, uint32_t(16));
    // One tile buffer of 16 * 16 * 3 = 768 samples is reused for every tile.
    std::vector<uint16_t> tile(16 * 16 * 3);
    // Tiles start every 16 pixels. For the 7 x 5 pictures here, only the tile at (0, 0) is
    // written.
    for (int y0 = 0; y0 < pixels.height; y0 += 16)
        for (int x0 = 0; x0 < pixels.width; x0 += 16) {
            // Zeroing the tile makes the part beyond the picture's right or bottom edge zeros, not
            // leftovers from the tile before.
            std::fill(tile.begin(), tile.end(), 0);
            for (int y = y0; y < std::min(y0 + 16, pixels.height); ++y)
                for (int x = x0; x < std::min(x0 + 16, pixels.width); ++x) {
                    const Bgra16 p = pixelAt(pixels, x, y);
                    // A tile's rows are always 16 pixels long, whatever the picture's width. For x
                    // = 2, y = 1 in the first tile, the offset is 3 * (16 + 2) = 54.
                    uint16_t* t = tile.data() + 3 * ((y - y0) * 16 + (x - x0));
                    // Bgra16 holds blue, green, red, alpha, while TIFF RGB wants red first, so
                    // channels 2, 1, 0 are taken and alpha is dropped.
                    t[0] = p[2];
                    t[1] = p[1];
                    t[2] = p[0];
                }
            // TIFFWriteTile returns -1 on failure.
            ASSERT_GE(TIFFWriteTile(tiff, tile.data(), uint32_t(x0), uint32_t(y0), 0, 0), 0);
        }
    TIFFClose(tiff);
}

// A TIFF header that claims a picture a billion pixels wide, 16-bit RGB.
QByteArray hugeTiff() {
    // The standard header: "II" for little-endian, 42 written as '*', then the first directory's
    // offset, 8. The length is passed because the literal holds NUL bytes.
    QByteArray b("II*\0\x08\0\0\0", 8);
    // Low byte first, as the "II" header promises.
    auto u16 = [&b](quint32 v) { b.append(char(v)).append(char(v >> 8)); };
    auto u32 = [&](quint32 v) { u16(v & 0xffff), u16(v >> 16); };
    // Each directory entry takes 12 bytes. A single SHORT (type 3) sits left-justified in the
    // 4-byte value field, padded with a zero SHORT. Every other value, a LONG (type 4) or an
    // offset, fills the field.
    auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
        u16(tag), u16(type), u32(count);
        if (type == 3 && count == 1)
            u16(value), u16(0);
        else
            u32(value);
    };
    // Nine entries: 8 header bytes + 2 + 9 * 12 + 4 for the next-directory link put the first free
    // byte at 122. That is the offset given for the bits-per-sample array.
    u16(9);
    entry(256, 4, 1, 0x40000000u); // width
    entry(257, 4, 1, 1);           // height
    entry(258, 3, 3, 122);         // bits per sample, at 122
    entry(259, 3, 1, 1);           // no compression
    entry(262, 3, 1, 2);           // RGB
    entry(273, 4, 1, 128);         // strip offset
    entry(277, 3, 1, 3);           // samples per pixel
    entry(278, 4, 1, 1);           // rows per strip
    entry(279, 4, 1, 6);           // strip bytes
    // A next-directory offset of 0 ends the chain.
    u32(0);
    // The three bits-per-sample values at 122 to 127; the strip follows at 128.
    u16(16), u16(16), u16(16);
    // The six bytes of the one declared strip, making the file 134 bytes long.
    b.append(QByteArray(6, 0));
    return b;
}

// One way of producing a 16-bit file. fileType is both what the test expects back and what picks
// the file's suffix.
struct SixteenBitCase {
    const char* name;
    bool withAlpha;
    int fileType;
    // Writes the samples into the file.
    void (*write)(const QString& path, const PixelView16& pixels, bool withAlpha);
};

// GoogleTest calls this to print a parameter in failure messages, instead of dumping its bytes.
void PrintTo(const SixteenBitCase& c, std::ostream* out) {
    *out << c.name;
}

// QImage::save picks the format from the path's suffix.
void writeWithQt(const QString& path, const PixelView16& pixels, bool withAlpha) {
    ASSERT_TRUE(fixtures::qtImage16(pixels, withAlpha).save(path));
}

// Alpha is ignored here, since the tiled writer writes three samples a pixel; the table pairs it
// only with an RGB case.
void writeTiled(const QString& path, const PixelView16& pixels, bool) {
    writeTiledTiff(path, pixels);
}

const SixteenBitCase sixteenBitCases[] = {
    {"RgbPng", false, ZtSourceImage::PngFile, writeWithQt},
    {"RgbaPng", true, ZtSourceImage::PngFile, writeWithQt},
    {"RgbTiff", false, ZtSourceImage::TiffFile, writeWithQt},
    {"RgbaTiff", true, ZtSourceImage::TiffFile, writeWithQt},
    {"TiledRgbTiff", false, ZtSourceImage::TiffFile, writeTiled},
};

class SixteenBitFileTest : public ::testing::TestWithParam<SixteenBitCase> {};

// Checks that the loaded 16-bit samples equal those written, and that the 8-bit display image is
// their rounded copy.
TEST_P(SixteenBitFileTest, KeepsSixteenBitsAndShowsEightBitRounding) {
    const SixteenBitCase c = GetParam();
    fixtures::Folder folder;
    const QString path =
        folder.path(c.fileType == ZtSourceImage::PngFile ? "photo.png" : "photo.tif");
    const PixelStore16 want = samples(c.withAlpha);
    c.write(path, want.view(), c.withAlpha);

    ZtSourceImage image(path);

    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.imageMaster(), ZtSourceImage::Master16);
    EXPECT_EQ(image.format(), ZtSourceImage::Format16);
    EXPECT_EQ(image.fileType(), c.fileType);
    // The samples are held in the image's own store.
    EXPECT_FALSE(image.externalBuffer());
    EXPECT_EQ(image.engineView().kind, VkKindRgba16);
    const QImage& shown = image.displayImage();
    ASSERT_EQ(shown.size(), QSize(kWidth, kHeight));
    EXPECT_EQ(shown.format(), QImage::Format_ARGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Bgra16 p = pixelAt(want.view(), x, y);
            // The 16-bit samples must match exactly, all four channels.
            ASSERT_EQ(pixelAt(image.view16(), x, y), p) << "at " << x << ", " << y;
            // Byte ch of an ARGB32 pixel is compared with channel ch of the Bgra16. The two line
            // up on a little-endian host, where ARGB32 lies in memory as blue, green, red, alpha.
            const uchar* s = shown.constScanLine(y) + 4 * x;
            // Rounding to the nearest 8-bit value: 0x1234 = 4660 gives (4660 + 128) / 257 = 18,
            // and 65535 gives 255.
            for (int ch = 0; ch < 4; ++ch)
                EXPECT_EQ(s[ch], (p[ch] + 128) / 257) << "channel " << ch;
        }
}

// Each instance is named after its case, not by its index.
INSTANTIATE_TEST_SUITE_P(Files, SixteenBitFileTest, ::testing::ValuesIn(sixteenBitCases),
                         [](const ::testing::TestParamInfo<SixteenBitCase>& info) {
                             return std::string(info.param.name);
                         });

class EightBitFileTest : public ::testing::TestWithParam<const char*> {};

// Eight-bit files give a display-master image at 8 bits, pixel for pixel as written.
TEST_P(EightBitFileTest, LoadsThroughTheGeneralReaderAtEightBits) {
    const QString suffix = QString::fromLatin1(GetParam());
    fixtures::Folder folder;
    const QString path = folder.path("picture." + suffix);
    // See-through pixels come back exactly from both: the TIFF is read by the
    // program's own reader, which keeps straight alpha straight.
    QImage written(kWidth, kHeight, QImage::Format_ARGB32);
    // Alpha falls along x from 255 to 135 at x = 6, and no colour value goes past 255.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            written.setPixel(x, y, qRgba(30 * x, 40 * y, 200, 255 - 20 * x));
    ASSERT_TRUE(written.save(path));

    ZtSourceImage image(path);

    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.imageMaster(), ZtSourceImage::DisplayMaster);
    EXPECT_EQ(image.format(), ZtSourceImage::Format8);
    EXPECT_EQ(image.fileType(), suffix == "png" ? ZtSourceImage::PngFile : ZtSourceImage::TiffFile);
    EXPECT_EQ(image.engineView().kind, VkKindRgba8);
    const QImage& shown = image.displayImage();
    ASSERT_EQ(shown.format(), QImage::Format_ARGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            EXPECT_EQ(shown.pixel(x, y), written.pixel(x, y)) << "at " << x << ", " << y;
    // The 8-bit view is the display image's own pixels.
    EXPECT_EQ(image.view8().pixels, shown.constBits());
}

INSTANTIATE_TEST_SUITE_P(Files, EightBitFileTest, ::testing::Values("png", "tif"));

// An 8-bit TIFF written with libtiff: grey (one sample a pixel, from the
// green channel) or RGB, in strips or in 16 x 16 tiles.
void writeTiff8(const QString& path, const PixelView8& pixels, int samplesPerPixel, bool tiled) {
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(pixels.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(pixels.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samplesPerPixel));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 uint16_t(samplesPerPixel == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    // Tiled, the data is one 16 x 16 tile. In strips, it is one strip holding every row of the
    // picture.
    const int side = tiled ? 16 : pixels.width;
    const int rows = tiled ? 16 : pixels.height;
    if (tiled) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, uint32_t(side));
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, uint32_t(rows));
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(rows));
    }
    // The block is zero-filled, so the tile's area outside a 7 x 5 picture is written as zeros.
    std::vector<uint8_t> block(std::size_t(side) * rows * samplesPerPixel, 0);
    // Only one block is written, so the whole picture is covered only while it is at most 16 x 16
    // when tiled.
    for (int y = 0; y < rows && y < pixels.height; ++y)
        for (int x = 0; x < side && x < pixels.width; ++x) {
            const fixtures::Bgra8 p = fixtures::pixelAt(pixels, x, y);
            uint8_t* b = block.data() + std::size_t(samplesPerPixel) * (y * side + x);
            if (samplesPerPixel == 1) {
                // Grey takes the green channel. The grey case's pixels have equal channels, so
                // nothing is lost.
                b[0] = p[1];
            } else {
                // BGRA to RGB; alpha is not written.
                b[0] = p[2], b[1] = p[1], b[2] = p[0];
            }
        }
    // The single tile at the origin, or strip 0.
    if (tiled)
        ASSERT_GE(TIFFWriteTile(tiff, block.data(), 0, 0, 0, 0), 0);
    else
        ASSERT_GE(TIFFWriteEncodedStrip(tiff, 0, block.data(), tmsize_t(block.size())), 0);
    TIFFClose(tiff);
}

// grey and seeThrough decide the expected pixels; write produces the file from them.
struct EightBitTiffCase {
    const char* name;
    bool grey;
    bool seeThrough;
    void (*write)(const QString& path, const PixelView8& pixels);
};

void PrintTo(const EightBitTiffCase& c, std::ostream* out) {
    *out << c.name;
}

const EightBitTiffCase eightBitTiffCases[] = {
    // As File › Save writes a cut-out: RGB with unassociated alpha, LZW.
    {"ExportedRgba", false, true,
     [](const QString& path, const PixelView8& pixels) {
         // The program's own TIFF writer, the one used for saving.
         ASSERT_TRUE(tiff_io::write(path, pixels));
     }},
    {"TiledRgb", false, false,
     [](const QString& path, const PixelView8& pixels) { writeTiff8(path, pixels, 3, true); }},
    {"GreyStrips", true, false,
     [](const QString& path, const PixelView8& pixels) { writeTiff8(path, pixels, 1, false); }},
};

class EightBitTiffTest : public ::testing::TestWithParam<EightBitTiffCase> {};

// Every TIFF goes through the program's own reader: the pixels come back as
// they were written, see-through ones too (Qt's reader premultiplied them
// and lost their colour).
TEST_P(EightBitTiffTest, OpensWithThePixelsWritten) {
    const EightBitTiffCase c = GetParam();
    const PixelStore8 want = fixtures::store8(kWidth, kHeight, [&c](int x, int y) {
        if (c.grey) {
            // uchar wraps: at x = 6, y = 4 the sum is 260, stored as 4. The file and the
            // expectation both use that value.
            const uchar v = uchar(30 * x + 20 * y);
            return fixtures::Bgra8{v, v, v, 255};
        }
        // Alpha falls 40 a column when seeThrough, down to 15 at x = 6.
        return fixtures::Bgra8{uchar(200 - 10 * y), uchar(40 * y), uchar(30 * x + 5),
                               uchar(c.seeThrough ? 255 - 40 * x : 255)};
    });
    fixtures::Folder folder;
    const QString path = folder.path("picture.tif");
    c.write(path, want.view());

    ZtSourceImage image(path);

    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.imageMaster(), ZtSourceImage::DisplayMaster);
    EXPECT_EQ(image.format(), ZtSourceImage::Format8);
    EXPECT_EQ(image.fileType(), ZtSourceImage::TiffFile);
    ASSERT_EQ(image.displayImage().format(), QImage::Format_ARGB32);
    // The 8-bit view must equal the written pixels exactly, alpha included.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            EXPECT_EQ(fixtures::pixelAt(image.view8(), x, y), fixtures::pixelAt(want.view(), x, y))
                << "at " << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(Files, EightBitTiffTest, ::testing::ValuesIn(eightBitTiffCases),
                         [](const ::testing::TestParamInfo<EightBitTiffCase>& info) {
                             return std::string(info.param.name);
                         });

// A file the loader must refuse, with how it is produced.
struct UnreadableCase {
    const char* name;
    const char* fileName;
    QByteArray (*content)(); // null: the file does not exist
};

void PrintTo(const UnreadableCase& c, std::ostream* out) {
    *out << c.name;
}

// EXPECT is used rather than ASSERT, because GoogleTest's ASSERT macros need a function returning
// void.
QByteArray truncatedSixteenBitPng() {
    fixtures::Folder folder;
    const QString path = folder.path("whole.png");
    const PixelStore16 pixels = samples(true);
    EXPECT_TRUE(fixtures::qtImage16(pixels.view(), true).save(path));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Dropping the last 30 bytes removes the 12-byte IEND chunk and what comes just before it, so
    // the file ends early.
    return bytes.left(bytes.size() - 30);
}

// Four cases: no file, text under an image suffix, a cut PNG, and a TIFF whose size is too large.
const UnreadableCase unreadableCases[] = {
    {"Missing", "missing.png", nullptr},
    {"NotAnImage", "notes.png", [] { return QByteArray("just some text\n"); }},
    {"TruncatedSixteenBitPng", "cut.png", truncatedSixteenBitPng},
    // Eight gigabytes announced by a few bytes: beyond the pixel limit.
    {"HugeTiff", "huge.tif", hugeTiff},
};

class UnreadableFileTest : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableFileTest, WarnsOnceAndStaysInvalid) {
    const UnreadableCase c = GetParam();
    fixtures::Folder folder;
    const QString path = folder.path(c.fileName);
    // A null content leaves the path without a file.
    if (c.content) fixtures::writeFile(path, c.content());
    // The prompt service is told beforehand to answer Ok to the warning.
    test_support::prompts().answer(PromptService::Ok);

    ::testing::internal::CaptureStderr();
    // Whatever the loader writes to stderr is captured and discarded.
    ZtSourceImage image(path);
    ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(image.isValid());
    EXPECT_EQ(image.checksum(), 0);
    // Exactly one prompt: the failure is reported once, not by each stage that tried the file.
    ASSERT_EQ(test_support::prompts().asked().size(), 1);
    const auto& prompt = test_support::prompts().asked().first();
    EXPECT_EQ(prompt.kind, PromptService::Kind::Warning);
    EXPECT_EQ(prompt.title, productName());
    EXPECT_EQ(prompt.text, "Sorry - could not open file " + path +
                               "\n\nIf you have Adobe Photoshop you could try loading the file "
                               "into it, and applying the Zeltran 3 filter there.");
    EXPECT_EQ(prompt.buttons, PromptService::Buttons(PromptService::Ok));
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableFileTest, ::testing::ValuesIn(unreadableCases),
                         [](const ::testing::TestParamInfo<UnreadableCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ZtSourceImageLoading, AnEmptyNameGivesAnInvalidImageSilently) {
    // Braces are needed: with parentheses, this line would declare a function, not an object.
    ZtSourceImage image{QString()};
    EXPECT_FALSE(image.isValid());
    EXPECT_TRUE(image.displayImage().isNull());
    EXPECT_TRUE(test_support::prompts().asked().isEmpty());
}

// A picture within the pixel limit for which the memory runs out: the
// process may hold no more address space than it has when the file is read.
// The sanitizers reserve address space of their own, so they skip it.
TEST(ZtSourceImageLoading, RunningOutOfMemoryGoesToTheInternalErrorHandler) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "an address-space limit cannot be set under a sanitizer";
#endif
    fixtures::Folder folder;
    const QString path = folder.path("large.png");
    {
        // 3000 x 3000 at 16 bits: 72 MB of samples, a small file.
        PixelStore16 flat;
        // 3000 * 3000 pixels * 4 samples * 2 bytes = 72,000,000 bytes.
        flat.allocate(3000, 3000);
        // A single repeated value compresses to a small file.
        std::fill(flat.data(), flat.data() + flat.sampleCount(), quint16(0x1234));
        // The block ends here, so the 72 MB store is freed before the limit is set.
        ASSERT_TRUE(png_io::write(path, flat.view()));
    }
    QStringList reported;
    // The hook records the command and the error it is given.
    setInternalErrorHook([&reported](const QString& command, const QString& error) {
        reported << command << error;
    });
    {
        // 32 << 20 is 33,554,432. The limit object lives only in this block, and image, declared
        // after it, is destroyed before it.
        const fixtures::AddressSpaceLimit full(32 << 20);
        ZtSourceImage image(path);
        EXPECT_FALSE(image.isValid());
    }
    // The hook holds a reference to a local, so it is cleared before the test returns.
    setInternalErrorHook(nullptr);
    EXPECT_EQ(reported, QStringList({"Loading file " + path, "Out of memory"}));
    // Running out of memory goes to the hook, not to the warning prompt.
    EXPECT_TRUE(test_support::prompts().asked().isEmpty());
}

} // namespace
