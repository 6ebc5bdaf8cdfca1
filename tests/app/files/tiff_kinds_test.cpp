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
};

void PrintTo(const TiffKind& kind, std::ostream* out) {
    *out << kind.name;
}

QRgb grey(int v, int alpha = 255) {
    return qRgba(v, v, v, alpha);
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
    {"Rgb",
     {8, PHOTOMETRIC_RGB, 3},
     {200, 10, 30, 0, 0, 0, 255, 255, 255, 1, 2, 3, 90, 180, 45, 17, 34, 51},
     {qRgb(200, 10, 30), qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(1, 2, 3), qRgb(90, 180, 45),
      qRgb(17, 34, 51)}},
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
    {"RgbPlanes",
     {8, PHOTOMETRIC_RGB, 3, -1, true},
     {200, 10, 30, 0, 0, 0, 255, 255, 255, 1, 2, 3, 90, 180, 45, 17, 34, 51},
     {qRgb(200, 10, 30), qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(1, 2, 3), qRgb(90, 180, 45),
      qRgb(17, 34, 51)}},
    // 16-bit RGB keeps its 16 bits and shows them at (v + 128) / 257.
    {"Rgb16",
     {16, PHOTOMETRIC_RGB, 3},
     {35309, 1000, 65535, 0, 128, 129, 51300, 257, 12345, 65535, 65535, 65535, 0, 0, 0, 40000,
      20000, 10000},
     {qRgb(137, 4, 255), qRgb(0, 0, 1), qRgb(200, 1, 48), qRgb(255, 255, 255), qRgb(0, 0, 0),
      qRgb(156, 78, 39)},
     ZtSourceImage::Master16},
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

// Opens the file as File › Open does and checks every pixel.
void expectOpensAs(const QString& path, const TiffKind& kind) {
    ZtSourceImage image(path);

    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.fileType(), ZtSourceImage::TiffFile);
    EXPECT_EQ(image.imageMaster(), kind.master);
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

// Kinds read by each of the three readers: the 16-bit one, the program's own
// 8-bit one (grey, palette, bilevel, RGB, 16-bit grey) and libtiff's RGBA
// interface (separate planes).
std::vector<TiffKind> orientedKinds() {
    const std::vector<std::string> names{
        "Grey", "PaletteAlpha", "Bilevel", "Rgb", "RgbPlanes", "Rgb16", "Grey16StraightAlpha"};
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

} // namespace
