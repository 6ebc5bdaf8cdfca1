/*
 * Writes 160 x 120 photos of pseudo-random noise in five formats for tests. fill starts a fresh
 * Noise on each call, so every photo of a kind carries the same samples. PNG and TIFF go through
 * png_io and tiff_io, and JPEG goes through a QImage laid over the 8-bit store.
 */
#include "support/noisy_photos.h"

#include "files/pixel_store.h"
#include "files/png_io.h"
#include "files/tiff_io.h"

#include <QImage>

namespace test_support {

namespace {

constexpr int kWidth = 160, kHeight = 120;

// The same noise every time.
struct Noise {
    quint32 state = 12345;
    quint32 next() {
        // A linear congruential step that wraps modulo 2^32; the shift drops the low 8 bits, whose
        // cycles are the shortest.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

template <typename Sample> void fill(PixelStore<Sample>& pixels) {
    pixels.allocate(kWidth, kHeight);
    Noise noise;
    Sample* sample = pixels.data();
    for (std::size_t i = 0; i < pixels.sampleCount(); ++i)
        sample[i] = (i % 4 == 3) ? Sample(~Sample(0)) : Sample(noise.next());
}

} // namespace

const char* photoKindName(PhotoKind kind) {
    switch (kind) {
    case PhotoKind::Png8:
        return "8-bit PNG";
    case PhotoKind::Png16:
        return "16-bit PNG";
    case PhotoKind::Jpeg:
        return "JPEG";
    case PhotoKind::Tiff8:
        return "8-bit TIFF";
    case PhotoKind::Tiff16:
        return "16-bit TIFF";
    }
    return "";
}

const char* photoKindSuffix(PhotoKind kind) {
    switch (kind) {
    case PhotoKind::Png8:
    case PhotoKind::Png16:
        return "png";
    case PhotoKind::Jpeg:
        return "jpg";
    case PhotoKind::Tiff8:
    case PhotoKind::Tiff16:
        return "tif";
    }
    return "";
}

bool writeNoisyPhoto(const QString& path, PhotoKind kind) {
    PixelStore8 eight;
    PixelStore16 sixteen;
    switch (kind) {
    case PhotoKind::Png8:
    case PhotoKind::Tiff8:
        fill(eight);
        return kind == PhotoKind::Png8 ? png_io::write(path, eight.view())
                                       : tiff_io::write(path, eight.view());
    case PhotoKind::Png16:
    case PhotoKind::Tiff16:
        fill(sixteen);
        return kind == PhotoKind::Png16 ? png_io::write(path, sixteen.view())
                                        : tiff_io::write(path, sixteen.view());
    case PhotoKind::Jpeg: {
        fill(eight);
        // The QImage reads eight's buffer in place, with rows 160 * 4 = 640 bytes apart, and RGB32
        // ignores each fourth byte.
        const QImage image(reinterpret_cast<const uchar*>(eight.data()), kWidth, kHeight,
                           kWidth * 4, QImage::Format_RGB32);
        return image.save(path, "JPEG", 95);
    }
    }
    return false;
}

} // namespace test_support
