/*
 * Helpers for the file tests that build 8- and 16-bit pixel stores from a per-pixel function, read
 * single pixels back, and hand a 16-bit store to Qt as a QImage. Each pixel holds four samples in
 * blue, green, red, alpha order.
 */
#include "image_fixtures.h"

#include "support/test_environment.h"

#include <QColor>
#include <QFile>
#include <QRgba64>

#include <gtest/gtest.h>

namespace fixtures {

PixelStore16 store16(int width, int height, const std::function<Bgra16(int x, int y)>& pixel) {
    PixelStore16 store;
    store.allocate(width, height);
    const PixelView16 view = store.view();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Bgra16 p = pixel(x, y);
            // Pixel x starts at sample 4 * x of its row.
            std::copy(p.begin(), p.end(), view.row(y) + 4 * x);
        }
    return store;
}

PixelStore8 store8(int width, int height, const std::function<Bgra8(int x, int y)>& pixel) {
    PixelStore8 store;
    store.allocate(width, height);
    const PixelView8 view = store.view();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Bgra8 p = pixel(x, y);
            std::copy(p.begin(), p.end(), view.row(y) + 4 * x);
        }
    return store;
}

Bgra16 pixelAt(const PixelView16& view, int x, int y) {
    const quint16* p = view.row(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

Bgra8 pixelAt(const PixelView8& view, int x, int y) {
    const uchar* p = view.row(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

QImage qtImage16(const PixelView16& pixels, bool withAlpha) {
    QImage image(pixels.width, pixels.height,
                 withAlpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) {
            const Bgra16 p = pixelAt(pixels, x, y);
            // Sample 2 is red and sample 0 blue, so they swap places for Qt's red-first colour.
            image.setPixelColor(x, y, QColor::fromRgba64(p[2], p[1], p[0], p[3]));
        }
    return image;
}

Bgra16 samplePixel(int x, int y, bool withAlpha) {
    // For example, x = 1 and y = 0 give 4001, 40001 and 65412. Without alpha the fourth sample is
    // 65535, fully opaque.
    return {quint16(1000 + 3001 * x), quint16(40000 + 7 * y + x), quint16(65535 - 123 * (x + y)),
            quint16(withAlpha ? 20000 + 1111 * x + 13 * y : 65535)};
}

// QTemporaryDir replaces the XXXXXX with a unique suffix under the scratch path.
Folder::Folder() : dir_(test_support::scratchPath() + QStringLiteral("/files-XXXXXX")) {
    EXPECT_TRUE(dir_.isValid());
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The QFile closes and flushes when it goes out of scope.
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace fixtures
