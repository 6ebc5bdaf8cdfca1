#include "shell/control_file_images.h"

#include "files/checked_image.h"
#include "files/png_io.h"

#include <QByteArray>
#include <QImage>

#include <cstring>
#include <new>

bool ControlFileImages::load(const QString& inputPath, QString* error) {
    source_.clear();
    result_.clear();
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("Cannot read the input image %1: %2").arg(inputPath, why);
        return false;
    };
    // Read as every other picture is: its header checked against the pixel
    // limit before anything is decoded, and the file read, not mapped: one
    // cut short under the reader is refused, not a SIGBUS that ends the
    // program.
    QString why;
    QImage image;
    if (!checked_image::readPng(inputPath, &image, &why)) return fail(why);
    // Unpremultiplied 32-bit pixels lie in memory as blue, green, red, alpha.
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) throw std::bad_alloc();

    source_.allocate(image.width(), image.height());
    const std::size_t rowBytes = std::size_t(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(source_.view().row(y), image.constScanLine(y), rowBytes);
    image = QImage();
    result_.allocate(source_.width(), source_.height());
    std::memcpy(result_.data(), source_.data(), source_.sampleCount());
    return true;
}

bool ControlFileImages::writeOutput(const QString& outputPath, QString* error) const {
    if (result_.isEmpty()) return true;
    // Through the program's one image writer: a write that fails (a full
    // disk) is seen before the file takes the place of the caller's earlier
    // output, and says why.
    QString why;
    if (png_io::write(outputPath, result_.view(), &why)) return true;
    if (error) *error = QStringLiteral("Cannot write %1: %2").arg(outputPath, why);
    return false;
}
