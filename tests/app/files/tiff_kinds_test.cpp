// Every kind of TIFF a photograph or a cut-out comes as opens with the colours
// and alpha it stores, and as stored whatever its orientation tag says (only
// a JPEG is turned upright). The files are written with libtiff, a few pixels
// of known values each, and opened as File › Open opens them.
#include "files/zt_source_image.h"

#include "image_fixtures.h"

#include <QFile>
#include <QImage>

#include <tiffio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int kWidth = 3, kHeight = 2;
constexpr int kPixels = kWidth * kHeight;

// How one test picture is stored.
struct TiffLayout {
    int bits = 8;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    int samplesPerPixel = 1;
    int extra = -1;      // the kind of the first extra sample (any others unspecified), -1 for none
    bool planes = false; // each sample in a plane of its own
    bool palette = false;
};

// The colour map of the palette pictures: distinct colours for the indices used.
QRgb paletteColour(int index) {
    return qRgb(40 * index, 255 - 30 * index, 17 * index + 3);
}

// `values` (pixel after pixel, row after row, `perPixel` samples each) packed
// as libtiff takes them: 16-bit samples in machine order, smaller ones from
// the highest bit on, every row from a byte of its own.
std::vector<uchar> packed(const std::vector<uint16_t>& values, int perPixel, int bits) {
    const std::size_t rowBytes = (std::size_t(kWidth) * perPixel * bits + 7) / 8;
    std::vector<uchar> bytes(rowBytes * kHeight, 0);
    for (int y = 0; y < kHeight; ++y) {
        uchar* row = bytes.data() + rowBytes * std::size_t(y);
        for (int i = 0; i < kWidth * perPixel; ++i) {
            const uint16_t v = values[std::size_t(y * kWidth * perPixel + i)];
            if (bits == 16) {
                std::memcpy(row + 2 * i, &v, 2);
            } else if (bits == 8) {
                row[i] = uchar(v);
            } else {
                const int bit = i * bits;
                row[bit / 8] |= uchar(v << (8 - bits - bit % 8));
            }
        }
    }
    return bytes;
}

// Writes `samples` (pixel after pixel) as a TIFF of `layout`, with the
// orientation tag when `orientation` is not 0.
void writeTiff(const QString& path, const TiffLayout& layout, const std::vector<uint16_t>& samples,
               int orientation) {
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(kWidth));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(kHeight));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(layout.bits));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(layout.samplesPerPixel));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG,
                 uint16_t(layout.planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(kHeight));
    if (layout.extra >= 0) {
        const int colours = layout.photometric == PHOTOMETRIC_RGB ? 3 : 1;
        std::vector<uint16_t> kinds(std::size_t(layout.samplesPerPixel - colours),
                                    EXTRASAMPLE_UNSPECIFIED);
        kinds[0] = uint16_t(layout.extra);
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(kinds.size()), kinds.data());
    }
    if (orientation != 0) TIFFSetField(tiff, TIFFTAG_ORIENTATION, uint16_t(orientation));
    if (layout.palette) {
        std::vector<uint16_t> red(1u << layout.bits), green(red.size()), blue(red.size());
        for (int i = 0; i < kPixels; ++i) {
            red[std::size_t(i)] = uint16_t(qRed(paletteColour(i)) * 257);
            green[std::size_t(i)] = uint16_t(qGreen(paletteColour(i)) * 257);
            blue[std::size_t(i)] = uint16_t(qBlue(paletteColour(i)) * 257);
        }
        TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    if (layout.planes) {
        for (int s = 0; s < layout.samplesPerPixel; ++s) {
            std::vector<uint16_t> plane;
            for (int i = 0; i < kPixels; ++i)
                plane.push_back(samples[std::size_t(i * layout.samplesPerPixel + s)]);
            std::vector<uchar> bytes = packed(plane, 1, layout.bits);
            ASSERT_GE(
                TIFFWriteEncodedStrip(tiff, uint32_t(s), bytes.data(), tmsize_t(bytes.size())), 0);
        }
    } else {
        std::vector<uchar> bytes = packed(samples, layout.samplesPerPixel, layout.bits);
        ASSERT_GE(TIFFWriteEncodedStrip(tiff, 0, bytes.data(), tmsize_t(bytes.size())), 0);
    }
    TIFFClose(tiff);
}

struct TiffKind {
    const char* name;
    TiffLayout layout;
    std::vector<uint16_t> samples; // pixel after pixel, as written
    std::vector<QRgb> shown;       // each pixel as it must open, straight alpha
    int master = ZtSourceImage::DisplayMaster;
    // For a picture kept at 16 bits, each pixel as the 16-bit store holds it.
    std::vector<fixtures::Bgra16> deep = {};
};

void PrintTo(const TiffKind& kind, std::ostream* out) {
    *out << kind.name;
}

QRgb grey(int v, int alpha = 255) {
    return qRgba(v, v, v, alpha);
}

fixtures::Bgra16 rgba16(quint16 red, quint16 green, quint16 blue, quint16 alpha = 65535) {
    return {blue, green, red, alpha};
}

// Plain RGB at 8 bits, pixel after pixel or each sample in a plane of its own.
TiffKind rgb(const char* name, bool planes) {
    return {name,
            {8, PHOTOMETRIC_RGB, 3, -1, planes},
            {200, 10, 30, 0, 0, 0, 255, 255, 255, 1, 2, 3, 90, 180, 45, 17, 34, 51},
            {qRgb(200, 10, 30), qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(1, 2, 3),
             qRgb(90, 180, 45), qRgb(17, 34, 51)}};
}

// Plain RGB at 16 bits, which keeps its 16 bits and shows them at
// (v + 128) / 257, pixel after pixel or plane after plane.
TiffKind rgb16(const char* name, bool planes) {
    return {name,
            {16, PHOTOMETRIC_RGB, 3, -1, planes},
            {35309, 1000, 65535, 0, 128, 129, 51300, 257, 12345, 65535, 65535, 65535, 0, 0, 0,
             40000, 20000, 10000},
            {qRgb(137, 4, 255), qRgb(0, 0, 1), qRgb(200, 1, 48), qRgb(255, 255, 255), qRgb(0, 0, 0),
             qRgb(156, 78, 39)},
            ZtSourceImage::Master16,
            {rgba16(35309, 1000, 65535), rgba16(0, 128, 129), rgba16(51300, 257, 12345),
             rgba16(65535, 65535, 65535), rgba16(0, 0, 0), rgba16(40000, 20000, 10000)}};
}

const TiffKind tiffKinds[] = {
    {"Grey",
     {},
     {0, 37, 90, 137, 200, 255},
     {grey(0), grey(37), grey(90), grey(137), grey(200), grey(255)}},
    // As image libraries write grey with alpha: the grey as it is, not
    // multiplied by alpha.
    {"GreyStraightAlpha",
     {8, PHOTOMETRIC_MINISBLACK, 2, EXTRASAMPLE_UNASSALPHA},
     {137, 128, 10, 255, 200, 0, 50, 64, 255, 1, 0, 255},
     {grey(137, 128), grey(10), grey(200, 0), grey(50, 64), grey(255, 1), grey(0)}},
    // Stored multiplied by alpha: 69 at 128 is a grey of 137.
    {"GreyAssociatedAlpha",
     {8, PHOTOMETRIC_MINISBLACK, 2, EXTRASAMPLE_ASSOCALPHA},
     {69, 128, 10, 255, 0, 0, 50, 64, 30, 61, 255, 255},
     {grey(137, 128), grey(10), grey(0, 0), grey(199, 64), grey(125, 61), grey(255)}},
    // A further extra sample (a mask, say) after the alpha is skipped.
    {"GreyStraightAlphaAndMore",
     {8, PHOTOMETRIC_MINISBLACK, 3, EXTRASAMPLE_UNASSALPHA},
     {137, 128, 77, 10, 255, 0, 200, 0, 255, 50, 64, 3, 255, 1, 99, 0, 255, 200},
     {grey(137, 128), grey(10), grey(200, 0), grey(50, 64), grey(255, 1), grey(0)}},
    {"Palette",
     {8, PHOTOMETRIC_PALETTE, 1, -1, false, true},
     {5, 0, 3, 1, 4, 2},
     {paletteColour(5), paletteColour(0), paletteColour(3), paletteColour(1), paletteColour(4),
      paletteColour(2)}},
    {"PaletteAlpha",
     {8, PHOTOMETRIC_PALETTE, 2, EXTRASAMPLE_UNASSALPHA, false, true},
     {5, 128, 0, 255, 3, 0, 1, 64, 4, 200, 2, 1},
     {paletteColour(5) & 0x80ffffffu, paletteColour(0), paletteColour(3) & 0x00ffffffu,
      paletteColour(1) & 0x40ffffffu, paletteColour(4) & 0xc8ffffffu,
      paletteColour(2) & 0x01ffffffu}},
    // As a scanner or fax stores it: one bit a pixel, white at zero.
    {"Bilevel",
     {1, PHOTOMETRIC_MINISWHITE},
     {0, 1, 1, 1, 0, 1},
     {grey(255), grey(0), grey(0), grey(0), grey(255), grey(0)}},
    rgb("Rgb", false),
    {"RgbaStraight",
     {8, PHOTOMETRIC_RGB, 4, EXTRASAMPLE_UNASSALPHA},
     {200, 10, 30, 128, 0,  0,   0,  255, 255, 250, 240, 0,
      1,   2,  3,  1,   90, 180, 45, 64,  17,  34,  51,  200},
     {qRgba(200, 10, 30, 128), qRgba(0, 0, 0, 255), qRgba(255, 250, 240, 0), qRgba(1, 2, 3, 1),
      qRgba(90, 180, 45, 64), qRgba(17, 34, 51, 200)}},
    {"RgbaAssociated",
     {8, PHOTOMETRIC_RGB, 4, EXTRASAMPLE_ASSOCALPHA},
     {100, 5, 15, 128, 0, 0, 0, 255, 0, 0, 0, 0, 50, 25, 10, 64, 17, 34, 51, 255, 60, 0, 61, 61},
     {qRgba(199, 10, 30, 128), qRgba(0, 0, 0, 255), qRgba(0, 0, 0, 0), qRgba(199, 100, 40, 64),
      qRgba(17, 34, 51, 255), qRgba(251, 0, 255, 61)}},
    // The fifth sample is skipped; the colours come as stored, not through
    // libtiff's premultiplied RGBA.
    {"RgbaStraightAndMore",
     {8, PHOTOMETRIC_RGB, 5, EXTRASAMPLE_UNASSALPHA},
     {200, 10, 30, 128, 9, 0,  0,   0,  255, 9, 255, 250, 240, 0,   9,
      1,   2,  3,  1,   9, 90, 180, 45, 64,  9, 17,  34,  51,  200, 9},
     {qRgba(200, 10, 30, 128), qRgba(0, 0, 0, 255), qRgba(255, 250, 240, 0), qRgba(1, 2, 3, 1),
      qRgba(90, 180, 45, 64), qRgba(17, 34, 51, 200)}},
    // Each sample in a plane of its own: read through libtiff's RGBA interface.
    rgb("RgbPlanes", true),
    rgb16("Rgb16", false),
    rgb16("Rgb16Planes", true),
    // The fifth sample, of unspecified meaning, is skipped.
    {"Rgb16StraightAlphaAndMore",
     {16, PHOTOMETRIC_RGB, 5, EXTRASAMPLE_UNASSALPHA},
     {35309, 1000,  65535, 32896, 7, 0, 128, 129, 65535, 7, 51300, 257,   12345, 0,   7,
      65535, 65535, 65535, 1,     7, 0, 0,   0,   16448, 7, 40000, 20000, 10000, 257, 7},
     {qRgba(137, 4, 255, 128), qRgb(0, 0, 1), qRgba(200, 1, 48, 0), qRgba(255, 255, 255, 0),
      qRgba(0, 0, 0, 64), qRgba(156, 78, 39, 1)},
     ZtSourceImage::Master16,
     {rgba16(35309, 1000, 65535, 32896), rgba16(0, 128, 129), rgba16(51300, 257, 12345, 0),
      rgba16(65535, 65535, 65535, 1), rgba16(0, 0, 0, 16448), rgba16(40000, 20000, 10000, 257)}},
    // Stored multiplied by alpha, divided out at 16 bits and rounded: 40000
    // at 32768 was stored as 20000 and comes back as 39999 (39999.4); a
    // colour above its alpha comes back white, any at alpha 0 black.
    {"Rgb16AssociatedAlpha",
     {16, PHOTOMETRIC_RGB, 4, EXTRASAMPLE_ASSOCALPHA},
     {20000, 1000, 32768, 32768, 51300, 257,   65535, 65535, 7,     0,    9,   0,
      1,     0,    1,     1,     40000, 20000, 10000, 20000, 12345, 6789, 100, 54321},
     {qRgba(156, 8, 255, 128), qRgb(200, 1, 255), qRgba(0, 0, 0, 0), qRgba(255, 0, 255, 0),
      qRgba(255, 255, 128, 78), qRgba(58, 32, 0, 211)},
     ZtSourceImage::Master16,
     {rgba16(39999, 2000, 65535, 32768), rgba16(51300, 257, 65535), rgba16(0, 0, 0, 0),
      rgba16(65535, 0, 65535, 1), rgba16(65535, 65535, 32768, 20000),
      rgba16(14893, 8191, 121, 54321)}},
    // 16-bit grey is read at 8 bits, rounded as 16-bit colour is shown.
    {"Grey16",
     {16, PHOTOMETRIC_MINISBLACK, 1},
     {35309, 1000, 65535, 0, 128, 129},
     {grey(137), grey(4), grey(255), grey(0), grey(0), grey(1)}},
    {"Grey16StraightAlpha",
     {16, PHOTOMETRIC_MINISBLACK, 2, EXTRASAMPLE_UNASSALPHA},
     {35309, 32896, 1000, 65535, 65535, 0, 0, 65535, 51300, 16448, 129, 257},
     {grey(137, 128), grey(4), grey(255, 0), grey(0), grey(200, 64), grey(1, 1)}},
    // Divided at 16 bits: 17654 at 32896 is 35170, 137 at 8 bits.
    {"Grey16AssociatedAlphaAndMore",
     {16, PHOTOMETRIC_MINISBLACK, 3, EXTRASAMPLE_ASSOCALPHA},
     {17654, 32896, 9, 1000, 65535, 9, 500, 0, 9, 0, 65535, 9, 16448, 16448, 9, 3, 7, 9},
     {grey(137, 128), grey(4), grey(0, 0), grey(0), grey(255, 64), grey(109, 0)}},
};

// Whether the image holds `deep`, pixel after pixel, in its 16-bit store;
// tells the first pixel that differs.
::testing::AssertionResult holds16(const ZtSourceImage& image, int width,
                                   const std::vector<fixtures::Bgra16>& deep) {
    if (image.imageMaster() != ZtSourceImage::Master16 || image.format() != ZtSourceImage::Format16)
        return ::testing::AssertionFailure()
               << "not at 16 bits: master " << image.imageMaster() << ", format " << image.format();
    const PixelView16& view = image.view16();
    if (view.width != width || std::size_t(view.width) * std::size_t(view.height) != deep.size())
        return ::testing::AssertionFailure() << view.width << " x " << view.height << " pixels";
    for (std::size_t i = 0; i < deep.size(); ++i) {
        const int x = int(i) % width, y = int(i) / width;
        const fixtures::Bgra16 held = fixtures::pixelAt(view, x, y);
        if (held != deep[i])
            return ::testing::AssertionFailure()
                   << "at " << x << ", " << y << ": blue, green, red, alpha " << held[0] << ", "
                   << held[1] << ", " << held[2] << ", " << held[3] << " instead of " << deep[i][0]
                   << ", " << deep[i][1] << ", " << deep[i][2] << ", " << deep[i][3];
    }
    return ::testing::AssertionSuccess();
}

// Opens the file as File › Open does and checks every pixel.
void expectOpensAs(const QString& path, const TiffKind& kind) {
    ZtSourceImage image(path);

    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.fileType(), ZtSourceImage::TiffFile);
    EXPECT_EQ(image.imageMaster(), kind.master);
    if (!kind.deep.empty()) {
        EXPECT_TRUE(holds16(image, kWidth, kind.deep));
    }
    const QImage& shown = image.displayImage();
    ASSERT_EQ(shown.size(), QSize(kWidth, kHeight));
    ASSERT_EQ(shown.format(), QImage::Format_ARGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            EXPECT_EQ(shown.pixel(x, y), kind.shown[std::size_t(y * kWidth + x)])
                << "at " << x << ", " << y << std::hex << ": " << shown.pixel(x, y)
                << " instead of " << kind.shown[std::size_t(y * kWidth + x)];
}

class TiffKindTest : public ::testing::TestWithParam<TiffKind> {};

TEST_P(TiffKindTest, OpensWithTheColoursAndAlphaItStores) {
    const TiffKind& kind = GetParam();
    fixtures::Folder folder;
    const QString path = folder.path("picture.tif");
    writeTiff(path, kind.layout, kind.samples, 0);
    expectOpensAs(path, kind);
}

INSTANTIATE_TEST_SUITE_P(Files, TiffKindTest, ::testing::ValuesIn(tiffKinds),
                         [](const ::testing::TestParamInfo<TiffKind>& info) {
                             return std::string(info.param.name);
                         });

// Kinds read by each of the three readers: the 16-bit one (pixel after pixel
// and plane after plane), the program's own 8-bit one (grey, palette,
// bilevel, RGB, 16-bit grey) and libtiff's RGBA interface (separate planes).
std::vector<TiffKind> orientedKinds() {
    const std::vector<std::string> names{"Grey",        "PaletteAlpha",       "Bilevel",
                                         "Rgb",         "RgbPlanes",          "Rgb16",
                                         "Rgb16Planes", "Grey16StraightAlpha"};
    std::vector<TiffKind> kinds;
    for (const TiffKind& kind : tiffKinds)
        if (std::find(names.begin(), names.end(), kind.name) != names.end()) kinds.push_back(kind);
    return kinds;
}

class TiffOrientationTest : public ::testing::TestWithParam<std::tuple<TiffKind, int>> {};

// A TIFF's orientation tag is not obeyed: the picture opens as stored, not
// flipped (2 to 4) nor turned (5 to 8), at 8 and at 16 bits alike.
TEST_P(TiffOrientationTest, OpensAsStoredWhateverTheTag) {
    const TiffKind& kind = std::get<0>(GetParam());
    const int orientation = std::get<1>(GetParam());
    fixtures::Folder folder;
    const QString path = folder.path("picture.tif");
    writeTiff(path, kind.layout, kind.samples, orientation);
    expectOpensAs(path, kind);
}

INSTANTIATE_TEST_SUITE_P(Files, TiffOrientationTest,
                         ::testing::Combine(::testing::ValuesIn(orientedKinds()),
                                            ::testing::Range(1, 9)),
                         [](const ::testing::TestParamInfo<std::tuple<TiffKind, int>>& info) {
                             return std::string(std::get<0>(info.param).name) + "Tag" +
                                    std::to_string(std::get<1>(info.param));
                         });

// A picture of 16-bit RGB as a camera or an editor may store it: in strips or
// tiles (more than one of each, the last cut short), pixel after pixel or
// plane after plane, in either byte order, with extra samples of any kind.
constexpr int kLayoutWidth = 20, kLayoutHeight = 18;
constexpr int kTileSide = 16, kRowsPerStrip = 8;

struct Codec {
    const char* name;
    uint16_t compression;
    uint16_t predictor;
};

// Every lossless compression of 16-bit samples libtiff may be built with;
// those this one was built without are left out.
const Codec codecs[] = {
    {"None", COMPRESSION_NONE, PREDICTOR_NONE},
    {"Lzw", COMPRESSION_LZW, PREDICTOR_NONE},
    {"LzwPredicted", COMPRESSION_LZW, PREDICTOR_HORIZONTAL},
    {"Deflate", COMPRESSION_ADOBE_DEFLATE, PREDICTOR_NONE},
    {"DeflatePredicted", COMPRESSION_ADOBE_DEFLATE, PREDICTOR_HORIZONTAL},
    {"OldDeflatePredicted", COMPRESSION_DEFLATE, PREDICTOR_HORIZONTAL},
    {"PackBits", COMPRESSION_PACKBITS, PREDICTOR_NONE},
    {"Lzma", COMPRESSION_LZMA, PREDICTOR_NONE},
    {"LzmaPredicted", COMPRESSION_LZMA, PREDICTOR_HORIZONTAL},
    {"Zstd", COMPRESSION_ZSTD, PREDICTOR_NONE},
    {"ZstdPredicted", COMPRESSION_ZSTD, PREDICTOR_HORIZONTAL},
    {"Lerc", COMPRESSION_LERC, PREDICTOR_NONE},
};

struct Extras {
    const char* name;
    std::vector<uint16_t> kinds; // of the samples after red, green and blue
};

const Extras extrasKinds[] = {
    {"Opaque", {}},
    {"StraightAlpha", {EXTRASAMPLE_UNASSALPHA}},
    {"AssociatedAlpha", {EXTRASAMPLE_ASSOCALPHA}},
    // Taken as straight alpha.
    {"UnspecifiedAlpha", {EXTRASAMPLE_UNSPECIFIED}},
    {"StraightAlphaAndMore",
     {EXTRASAMPLE_UNASSALPHA, EXTRASAMPLE_UNSPECIFIED, EXTRASAMPLE_UNSPECIFIED}},
    {"AssociatedAlphaAndMore", {EXTRASAMPLE_ASSOCALPHA, EXTRASAMPLE_UNSPECIFIED}},
};

void PrintTo(const Extras& extras, std::ostream* out) {
    *out << extras.name;
}

struct Rgb16File {
    bool bigEndian;
    bool tiled;
    bool planes;
    Extras extras;

    int samplesPerPixel() const { return 3 + int(extras.kinds.size()); }
    bool associated() const {
        return !extras.kinds.empty() && extras.kinds[0] == EXTRASAMPLE_ASSOCALPHA;
    }
};

// The straight colours and alpha of the picture at (x, y): samples of 16 bits
// of their own, alpha 0, 1, a half, full and others.
fixtures::Bgra16 straightPixel(int x, int y) {
    fixtures::Bgra16 pixel = fixtures::samplePixel(x, y, true);
    const quint16 alphas[] = {0, 1, 32768, 65535, pixel[3]};
    pixel[3] = alphas[(x + 2 * y) % 5];
    return pixel;
}

// Sample `s` of the pixel at (x, y) as the file stores it: red, green, blue
// (multiplied by alpha for associated alpha, rounded), alpha, then values that
// would show if taken for colour or alpha.
uint16_t storedSample(const Rgb16File& file, int x, int y, int s) {
    const fixtures::Bgra16 pixel = straightPixel(x, y);
    if (s >= 4) return uint16_t(0x5a5a + 97 * s + 31 * x + y);
    if (s == 3) return pixel[3];
    const quint16 colour = pixel[std::size_t(2 - s)];
    return file.associated() ? uint16_t(std::lround(colour * (pixel[3] / 65535.0))) : colour;
}

// The pixel at (x, y) as the 16-bit store must hold it.
fixtures::Bgra16 heldPixel(const Rgb16File& file, int x, int y) {
    if (file.extras.kinds.empty()) {
        fixtures::Bgra16 pixel = straightPixel(x, y);
        pixel[3] = 65535;
        return pixel;
    }
    if (!file.associated()) return straightPixel(x, y);
    // The stored colours divided by alpha, rounded, at most full.
    const quint16 alpha = straightPixel(x, y)[3];
    fixtures::Bgra16 pixel{0, 0, 0, alpha};
    for (int c = 0; c < 3 && alpha != 0; ++c) {
        const double straight = storedSample(file, x, y, c) * 65535.0 / alpha;
        pixel[std::size_t(2 - c)] = quint16(std::min(65535L, std::lround(straight)));
    }
    return pixel;
}

// The samples of `columns` pixels of row `y` from column `x0` on, as one
// write takes them: every sample of each pixel, or for planes those of
// sample `plane` alone; past the picture's edge, zeros.
std::vector<uint16_t> storedRow(const Rgb16File& file, int y, int x0, int columns, int plane) {
    const int perPixel = file.planes ? 1 : file.samplesPerPixel();
    std::vector<uint16_t> row(std::size_t(columns * perPixel), 0);
    for (int i = 0; i < columns && x0 + i < kLayoutWidth && y < kLayoutHeight; ++i)
        for (int s = 0; s < perPixel; ++s)
            row[std::size_t(i * perPixel + s)] =
                storedSample(file, x0 + i, y, file.planes ? plane : s);
    return row;
}

// Writes the picture as `file` says, compressed with `codec`; false when
// libtiff would not. Each write is given samples of its own: libtiff swaps
// their bytes in place for a big-endian file.
bool writeRgb16(const QString& path, const Rgb16File& file, const Codec& codec) {
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), file.bigEndian ? "wb" : "wl");
    if (!tiff) return false;
    const uint16_t perPixel = uint16_t(file.samplesPerPixel());
    bool written =
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(kLayoutWidth)) &&
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(kLayoutHeight)) &&
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(16)) &&
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, perPixel) &&
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB)) &&
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG,
                     uint16_t(file.planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG)) &&
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, codec.compression);
    if (written && codec.predictor != PREDICTOR_NONE)
        written = TIFFSetField(tiff, TIFFTAG_PREDICTOR, codec.predictor);
    if (written && !file.extras.kinds.empty())
        written = TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(file.extras.kinds.size()),
                               file.extras.kinds.data());
    if (written && file.tiled)
        written = TIFFSetField(tiff, TIFFTAG_TILEWIDTH, uint32_t(kTileSide)) &&
                  TIFFSetField(tiff, TIFFTAG_TILELENGTH, uint32_t(kTileSide));
    else if (written)
        written = TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(kRowsPerStrip));
    const int planes = file.planes ? perPixel : 1;
    for (int plane = 0; written && plane < planes; ++plane) {
        if (!file.tiled) {
            for (int y = 0; written && y < kLayoutHeight; ++y) {
                std::vector<uint16_t> row = storedRow(file, y, 0, kLayoutWidth, plane);
                written = TIFFWriteScanline(tiff, row.data(), uint32_t(y), uint16_t(plane)) == 1;
            }
            continue;
        }
        for (int y0 = 0; written && y0 < kLayoutHeight; y0 += kTileSide)
            for (int x0 = 0; written && x0 < kLayoutWidth; x0 += kTileSide) {
                std::vector<uint16_t> tile;
                for (int r = 0; r < kTileSide; ++r) {
                    const std::vector<uint16_t> row = storedRow(file, y0 + r, x0, kTileSide, plane);
                    tile.insert(tile.end(), row.begin(), row.end());
                }
                written = TIFFWriteTile(tiff, tile.data(), uint32_t(x0), uint32_t(y0), 0,
                                        uint16_t(plane)) > 0;
            }
    }
    TIFFClose(tiff);
    return written;
}

class Rgb16LayoutTest : public ::testing::TestWithParam<std::tuple<bool, bool, bool, Extras>> {};

// Every layout opens at 16 bits, in the 16-bit store, with the samples it
// stores: associated alpha divided out at 16 bits, further extra samples
// skipped, whatever the compression.
TEST_P(Rgb16LayoutTest, OpensAtSixteenBitsWithTheSamplesItStores) {
    const Rgb16File file{std::get<0>(GetParam()), std::get<1>(GetParam()), std::get<2>(GetParam()),
                         std::get<3>(GetParam())};
    std::vector<fixtures::Bgra16> held;
    for (int y = 0; y < kLayoutHeight; ++y)
        for (int x = 0; x < kLayoutWidth; ++x)
            held.push_back(heldPixel(file, x, y));
    fixtures::Folder folder;
    for (const Codec& codec : codecs) {
        if (!TIFFIsCODECConfigured(codec.compression)) continue;
        SCOPED_TRACE(codec.name);
        const QString path = folder.path(QString::fromLatin1(codec.name) + ".tif");
        ASSERT_TRUE(writeRgb16(path, file, codec));
        ZtSourceImage image(path);
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.fileType(), ZtSourceImage::TiffFile);
        EXPECT_TRUE(holds16(image, kLayoutWidth, held));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, Rgb16LayoutTest,
    ::testing::Combine(::testing::Bool(), ::testing::Bool(), ::testing::Bool(),
                       ::testing::ValuesIn(extrasKinds)),
    [](const ::testing::TestParamInfo<std::tuple<bool, bool, bool, Extras>>& info) {
        return std::string(std::get<0>(info.param) ? "BigEndian" : "LittleEndian") +
               (std::get<1>(info.param) ? "Tiles" : "Strips") +
               (std::get<2>(info.param) ? "Planes" : "Contiguous") + std::get<3>(info.param).name;
    });

} // namespace
