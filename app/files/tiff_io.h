// TIFF files at 8 and 16 bits per sample, read and written with libtiff.
// Every TIFF the program reads goes through here, never through Qt's TIFF
// plugin, whose libtiff allocates whatever a file announces.
//
// In memory the pixels are four channels in the order blue, green, red and
// alpha (16-bit samples in machine order, PixelView); in the file they are
// red, green, blue (and alpha). libtiff's messages are collected for the
// result, never printed. Only running out of memory for the pixels escapes, as
// std::bad_alloc.
#ifndef APP_FILES_TIFF_IO_H
#define APP_FILES_TIFF_IO_H

#include "files/image_read_result.h"
#include "files/pixel_store.h"
#include "files/pixel_view.h"

#include <QImage>
#include <QString>

#include <cstddef>

namespace tiff_io {

// Reads a TIFF of photometric interpretation RGB with 16 unsigned bits per
// sample, in strips or tiles, stored pixel after pixel or plane after plane,
// in either byte order, its rows as stored whatever its orientation tag
// says. Of the samples past red, green and blue the first is the alpha (one
// of unspecified meaning taken as unassociated alpha; associated alpha is
// divided out, rounded, the colours 0 where alpha is 0) and any further ones
// are skipped; without one, alpha is 65535. 16-bit RGB of floating-point or
// signed samples and every other TIFF are WrongKind; a file that cannot be
// opened as TIFF is Unrecognised with the text "tiff_reader: fail to open
// file". Failed, and nothing allocated for the pixels, when a 16-bit RGB
// file has fewer than three colour samples a pixel, its picture is beyond
// the pixel limit (files/image_limits.h), its strips or tiles (those of
// each plane read, for planes) lie outside the file or cannot hold the
// picture, a tile is far larger than the picture, or one row or tile is
// larger than libtiff itself may allocate, which is no more than a picture
// at the limit needs. Failed too when the pixels cannot be decoded.
ImageReadResult readRgb16(const QString& fileName, PixelStore16& pixels);

// Whether `data` begins as a TIFF file does (either byte order, classic or big).
bool isTiff(const uchar* data, std::size_t size);

// Reads the first picture of the TIFF file in `data` at 8 bits a channel, its
// rows as stored whatever its orientation tag says. Grey, palette, bilevel
// and RGB pictures of 1, 2, 4, 8 or 16 bits a sample stored pixel after
// pixel, with or without extra samples (the first taken as alpha, any
// further ones skipped), come as QImage::Format_ARGB32 with the colours and
// alpha they store (straight alpha as it is, associated alpha divided out);
// any other kind libtiff can turn into RGBA (CMYK, YCbCr, separate planes,
// ...) with premultiplied alpha. Data that is no TIFF is Unrecognised.
// Failed, with nothing allocated for the pixels, on the same checks as
// readRgb16 (the pixel limit, strips and tiles that cannot hold the picture,
// rows or tiles beyond what libtiff may allocate) and when the pixels cannot
// be read. `image` is set only when the result is Ok.
ImageReadResult readImage(const uchar* data, std::size_t size, QImage* image);

// Writes the view as an RGB TIFF with unassociated alpha, four samples of 8 or
// 16 bits a pixel (LZW with horizontal prediction), through a temporary file
// that replaces `fileName` only when it is complete. On failure answers false
// with `error` set: the system's reason when the file could not be created or
// written ("No such file or directory", "No space left on device"), else
// libtiff's; a file that was there stays as it was.
bool write(const QString& fileName, const PixelView8& pixels, QString* error = nullptr);
bool write(const QString& fileName, const PixelView16& pixels, QString* error = nullptr);

} // namespace tiff_io

#endif
