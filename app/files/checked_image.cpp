#include "files/checked_image.h"

#include "files/descriptor_reader.h"
#include "files/image_limits.h"
#include "files/jpeg_check.h"
#include "files/pixel_memory.h"
#include "files/png_check.h"
#include "files/regular_file.h"
#include "files/tiff_io.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <functional>
#include <new>

namespace checked_image {

namespace {

quint32 little32(const uchar* p) {
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 little16(const uchar* p) {
    return quint16(p[0] | p[1] << 8);
}

// An uncompressed BMP must hold all its rows after its pixel offset; Qt's
// reader stops at the end of the data and answers success.
QString bmpProblem(const uchar* data, std::size_t size) {
    if (size < 26 || data[0] != 'B' || data[1] != 'M') return QString();
    const quint32 offset = little32(data + 10);
    const quint32 headerSize = little32(data + 14);
    qint64 width = 0, height = 0;
    int bits = 0;
    quint32 compression = 0;
    if (headerSize == 12) {
        width = little16(data + 18);
        height = little16(data + 20);
        bits = little16(data + 24);
    } else {
        if (size < 34) return QString();
        width = qint32(little32(data + 18));
        height = qint32(little32(data + 22));
        bits = little16(data + 28);
        compression = little32(data + 30);
    }
    height = height < 0 ? -height : height;
    // Run-length coded rows may stop early by design; those are left to the limit.
    const bool plainRows = compression == 0 || compression == 3 || compression == 6;
    if (!plainRows || width <= 0 || height <= 0 || bits <= 0 || bits > 32) return QString();
    if (!image_limits::fitsPixelLimit(width, height))
        return QStringLiteral("a BMP of %1 x %2 pixels is beyond the limit").arg(width).arg(height);
    const quint64 rowBytes = (quint64(width) * quint64(bits) + 31) / 32 * 4;
    if (offset > size || quint64(height) * rowBytes > size - offset)
        return QStringLiteral("the BMP ends before its %1 x %2 pixels").arg(width).arg(height);
    return QString();
}

// Why data of a format (Qt's name for it, lower case) may not be decoded;
// empty when they may.
using DataCheck = std::function<QString(const QByteArray& format)>;

// Reads from `reader` after `check` passed its data.
bool readChecked(QImageReader& reader, const DataCheck& check, QImage* image, QString* error) {
    auto fail = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    reader.setAutoTransform(false);
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty()) return fail(reader.errorString());
    // The data first: even reading the size makes some decoders allocate
    // for what the data announce (libpng for the chunks before the pixels).
    const QString problem = check(format);
    if (!problem.isEmpty()) return fail(problem);
    const QSize announced = reader.size();
    if (!announced.isValid())
        return fail(QStringLiteral("the size of the %1 picture cannot be read")
                        .arg(QString::fromLatin1(format)));
    if (!image_limits::fitsPixelLimit(announced.width(), announced.height()))
        return fail(QStringLiteral("a picture of %1 x %2 pixels is empty or beyond the limit")
                        .arg(announced.width())
                        .arg(announced.height()));

    // Decoders fill an image of the right size and format that they are
    // given; one cleared beforehand shows black where they leave rows out.
    QImage read;
    const QImage::Format imageFormat = reader.imageFormat();
    if (imageFormat != QImage::Format_Invalid) {
        read = newClearedPixelImage(announced, imageFormat);
        if (read.isNull()) throw std::bad_alloc();
    }
    if (!reader.read(&read)) return fail(reader.errorString());
    if (read.isNull() || !image_limits::fitsPixelLimit(read.width(), read.height()))
        return fail(QStringLiteral("the picture read is empty or beyond the limit"));
    *image = std::move(read);
    return true;
}

// TIFF data never reaches Qt's TIFF plugin: the program's own reader holds
// libtiff to the pixel limit.
bool readTiff(const uchar* data, std::size_t size, QImage* image, QString* error) {
    const ImageReadResult result = tiff_io::readImage(data, size, image);
    if (!result.ok() && error) *error = result.error;
    return result.ok();
}

DataCheck dataCheck(const uchar* data, std::size_t size) {
    return [data, size](const QByteArray& format) { return inspect(format, data, size); };
}

// Reads the open file as a PNG: checked where it lies and decoded as the
// decoder reads it, never copied whole into memory.
bool readOpenPng(regular_file::File& file, QImage* image, QString* error) {
    const int descriptor = file.handle();
    DescriptorDevice device(descriptor);
    if (!device.openForReading()) {
        if (error) *error = device.failure();
        return false;
    }
    const DataCheck check = [descriptor, &device](const QByteArray&) {
        return png_check::inspect(descriptor_reader::readerOf(descriptor), quint64(device.size()));
    };
    QImageReader reader(&device, "png");
    if (readChecked(reader, check, image, error)) return true;
    // A file cut short or failing under the decoder says so, not Qt.
    if (error && !device.failure().isEmpty()) *error = device.failure();
    return false;
}

// Whether the open file is a PNG that Qt's readers take for one.
bool isPngFile(regular_file::File& file) {
    uchar signature[8];
    return descriptor_reader::readAt(file.handle(), 0, signature, sizeof signature, nullptr) &&
           png_check::hasSignature(signature, sizeof signature) &&
           // The format by the file's name or content, as Qt's readers
           // choose it, told by the file already open: opened again by its
           // name, it could be another file by now.
           QImageReader::imageFormat(&file) == "png";
}

// Reads the open file in `format` (empty: the format Qt's readers choose by
// its name or content; TIFF data always by the program's own reader),
// checked and decoded from the same bytes, read once into memory of our own
// and freed as soon as they are decoded.
bool readWhole(regular_file::File& file, const QByteArray& format, QImage* image, QString* error) {
    FileBytes bytes;
    if (!bytes.read(file.handle(), 0, error)) return false;
    if (bytes.isEmpty()) {
        if (error) *error = QStringLiteral("the file is empty");
        return false;
    }
    if (tiff_io::isTiff(bytes.data(), bytes.size()))
        return readTiff(bytes.data(), bytes.size(), image, error);
    // Told by the file already open: opened again by its name, it could be
    // another file by now.
    const QByteArray chosen = format.isEmpty() ? QImageReader::imageFormat(&file) : format;
    if (chosen.isEmpty()) {
        if (error) *error = QStringLiteral("no reader for this kind of file");
        return false;
    }
    QBuffer buffer;
    buffer.setData(bytes.byteArray());
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, chosen);
    return readChecked(reader, dataCheck(bytes.data(), bytes.size()), image, error);
}

} // namespace

QString inspect(const QByteArray& format, const uchar* data, std::size_t size) {
    if (format == "png") return png_check::inspect(data, size);
    if (format == "jpeg" || format == "jpg") return jpeg_check::inspect(data, size);
    if (format == "bmp") return bmpProblem(data, size);
    return QString();
}

bool readFile(const QString& fileName, QImage* image, QString* error) {
    regular_file::File file(fileName);
    if (!file.openForReading(error)) return false;
    if (isPngFile(file)) return readOpenPng(file, image, error);
    return readWhole(file, QByteArray(), image, error);
}

bool readPng(const QString& fileName, QImage* image, QString* error) {
    regular_file::File file(fileName);
    if (!file.openForReading(error)) return false;
    uchar head[4];
    if (descriptor_reader::readAt(file.handle(), 0, head, sizeof head, nullptr) &&
        tiff_io::isTiff(head, sizeof head))
        return readWhole(file, "png", image, error);
    return readOpenPng(file, image, error);
}

bool readData(const QByteArray& bytes, const QByteArray& format, QImage* image, QString* error) {
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    if (tiff_io::isTiff(data, std::size_t(bytes.size())))
        return readTiff(data, std::size_t(bytes.size()), image, error);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    return readChecked(reader, dataCheck(data, std::size_t(bytes.size())), image, error);
}

} // namespace checked_image
