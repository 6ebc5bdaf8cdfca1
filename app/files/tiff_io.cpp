#include "files/tiff_io.h"

#include "files/descriptor_writer.h"
#include "files/image_limits.h"
#include "files/regular_file.h"
#include "files/replacing_file.h"

#include <QFile>

#include <tiffio.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace tiff_io {
namespace {

// libtiff's messages for one file: the first error is kept for the result;
// warnings (unknown tags and the like) are dropped. Neither reaches standard
// error, because the handlers are the file's own and answer that they handled
// the message.
struct Messages {
    char firstError[200] = {};
};

// Tiles up to this side are taken whatever the picture's size.
constexpr uint32_t kMaxTileSide = 1024;

// The most bytes one stored byte can unpack to, by compression; 0 where no
// bound is known.
quint64 unpackRatio(uint16_t compression) {
    switch (compression) {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64; // a run of 128 bytes in 2
    case COMPRESSION_LZW:
        return 4096; // a code of at least 9 bits stands for at most 4096 bytes
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return 1032;
    default:
        return 0;
    }
}

// The strips or tiles of the file, of every plane.
uint32_t stripCount(TIFF* tiff) {
    return TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
}

// Whether the `count` strips or tiles from `first` on can hold `rawBytes`
// bytes of picture: each must lie within the file, and together they must
// unpack to at least that much.
QString stripsProblem(TIFF* tiff, quint64 fileSize, uint32_t first, uint32_t count,
                      quint64 rawBytes) {
    quint64 stored = 0;
    for (uint32_t i = first; i - first < count; ++i) {
        int failed = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(tiff, i, &failed);
        if (failed) return QStringLiteral("Unreadable strip offsets");
        const uint64_t bytes = TIFFGetStrileByteCountWithErr(tiff, i, &failed);
        if (failed) return QStringLiteral("Unreadable strip sizes");
        if (offset > fileSize || bytes > fileSize - offset)
            return QStringLiteral("A strip lies beyond the end of the file");
        stored += bytes;
    }
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    const quint64 ratio = unpackRatio(compression);
    if (ratio != 0 && rawBytes > stored * ratio + 1024)
        return QStringLiteral("The file cannot hold its pixels");
    return QString();
}

// Whether the strips or tiles of the file can hold a picture of `rawBytes` bytes.
QString storageProblem(TIFF* tiff, quint64 fileSize, quint64 rawBytes) {
    const uint32_t count = stripCount(tiff);
    if (count == 0 || count > fileSize) return QStringLiteral("Unexpected number of strips");
    return stripsProblem(tiff, fileSize, 0, count, rawBytes);
}

int onError(TIFF*, void* userData, const char* module, const char* format, va_list arguments) {
    auto* messages = static_cast<Messages*>(userData);
    if (messages->firstError[0] == 0) {
        char text[160];
        std::vsnprintf(text, sizeof text, format, arguments);
        std::snprintf(messages->firstError, sizeof messages->firstError, "%s: %s",
                      module ? module : "libtiff", text);
    }
    return 1;
}

int onWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using Tiff = std::unique_ptr<TIFF, TiffCloser>;

// The most bytes libtiff may allocate at once for itself, and the buffer for
// one row or tile may take: what a picture at the pixel limit needs. A
// directory of a few bytes can announce gigabytes, many samples a pixel make
// a row far larger than the picture's own pixels, and a codec of no known
// ratio lets a small file announce it.
quint64 maxBufferBytes() {
    return quint64(image_limits::maxPixels()) * 8;
}

// Options for opening one file, with the messages collected in `messages`.
// Freed by the caller.
TIFFOpenOptions* openOptions(Messages* messages) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, onError, messages);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(maxBufferBytes()));
    TIFFOpenOptionsSetWarningHandlerExtR(options, onWarning, messages);
    return options;
}

// Opens `fileName` for reading with libtiff over a descriptor of our own
// (only a regular file's, closed with the result), so that even a file that
// cannot be opened is reported here and not by libtiff. The file is read,
// not mapped ("m"): a mapped file cut short or failing under the reader
// would end the process with SIGBUS, where a read fails and refuses it.
// `fileSize` is the size of the file opened.
Tiff openForReading(const QString& fileName, Messages* messages, quint64* fileSize) {
    const int descriptor = regular_file::openDescriptor(fileName);
    if (descriptor < 0) return nullptr;
    struct stat status;
    if (::fstat(descriptor, &status) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    *fileSize = status.st_size > 0 ? quint64(status.st_size) : 0;
    const QByteArray path = QFile::encodeName(fileName);
    TIFFOpenOptions* options = openOptions(messages);
    if (!options) {
        ::close(descriptor);
        throw std::bad_alloc();
    }
    TIFF* tiff = TIFFFdOpenExt(descriptor, path.constData(), "rm", options);
    TIFFOpenOptionsFree(options);
    if (!tiff) ::close(descriptor);
    return Tiff(tiff);
}

// A file's bytes in memory of our own, given to libtiff as a mapped file
// that it never writes.
struct MemoryFile {
    const uchar* data = nullptr;
    quint64 size = 0;
    quint64 position = 0;
};

tmsize_t readMemory(thandle_t handle, void* buffer, tmsize_t count) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (count <= 0 || file->position >= file->size) return 0;
    const quint64 taken = std::min<quint64>(quint64(count), file->size - file->position);
    std::memcpy(buffer, file->data + file->position, std::size_t(taken));
    file->position += taken;
    return tmsize_t(taken);
}

tmsize_t writeMemory(thandle_t, void*, tmsize_t) {
    return -1;
}

toff_t seekMemory(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    const quint64 base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->size : 0;
    if (offset > std::numeric_limits<quint64>::max() - base) return toff_t(-1);
    file->position = base + offset;
    return file->position;
}

int closeMemory(thandle_t) {
    return 0;
}

toff_t sizeOfMemory(thandle_t handle) {
    return static_cast<MemoryFile*>(handle)->size;
}

int mapMemory(thandle_t handle, void** base, toff_t* size) {
    auto* file = static_cast<MemoryFile*>(handle);
    *base = const_cast<uchar*>(file->data);
    *size = file->size;
    return 1;
}

void unmapMemory(thandle_t, void*, toff_t) {}

Tiff openMemory(MemoryFile* file, Messages* messages) {
    TIFFOpenOptions* options = openOptions(messages);
    if (!options) throw std::bad_alloc();
    TIFF* tiff = TIFFClientOpenExt("memory", "r", file, readMemory, writeMemory, seekMemory,
                                   closeMemory, sizeOfMemory, mapMemory, unmapMemory, options);
    TIFFOpenOptionsFree(options);
    return Tiff(tiff);
}

QString errorText(const Messages& messages, const char* fallback) {
    return QString::fromLocal8Bit(messages.firstError[0] ? messages.firstError : fallback);
}

// Moves `count` pixels of `samplesPerPixel` samples (red, green, blue, then
// alpha when `alpha`, then any others, which are skipped) into blue, green,
// red, alpha.
template <typename Sample>
void toStoreOrder(const Sample* from, int samplesPerPixel, bool alpha, int count, Sample* to) {
    constexpr Sample opaque = Sample(~Sample(0));
    for (int i = 0; i < count; ++i, from += samplesPerPixel, to += 4) {
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
        to[3] = alpha ? from[3] : opaque;
    }
}

template <typename Sample> void toFileOrder(const Sample* from, int count, Sample* to) {
    for (int i = 0; i < count; ++i, from += 4, to += 4) {
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
        to[3] = from[3];
    }
}

// What the extra samples after a pixel's colours say of its alpha.
enum class ExtraAlpha {
    None,         // no extra sample: opaque
    Straight,     // the first extra sample is alpha, the colours as they are
    Associated,   // the first is alpha, the colours stored multiplied by it
    Contradictory // the extra samples and the samples per pixel leave fewer colours
};

// The alpha of pixels of `colours` colour samples and then extra ones. The
// first extra sample is the alpha, one of unspecified meaning taken as a
// plain alpha; any further ones (masks, depth and the like) are skipped.
// libtiff lists every sample past the colours as extra (those the file
// leaves out as of unspecified meaning), so a list longer than that leaves
// fewer colours than the picture's kind has. A list on a picture of colours
// alone says nothing and is ignored.
ExtraAlpha extraAlpha(TIFF* tiff, int colours, int samplesPerPixel) {
    if (samplesPerPixel < colours) return ExtraAlpha::Contradictory;
    if (samplesPerPixel == colours) return ExtraAlpha::None;
    uint16_t count = 0;
    uint16_t* kinds = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds);
    if (count != samplesPerPixel - colours || !kinds) return ExtraAlpha::Contradictory;
    switch (kinds[0]) {
    case EXTRASAMPLE_ASSOCALPHA:
        return ExtraAlpha::Associated;
    case EXTRASAMPLE_UNASSALPHA:
    case EXTRASAMPLE_UNSPECIFIED:
        return ExtraAlpha::Straight;
    default:
        return ExtraAlpha::None;
    }
}

// A tile may reach past the picture's edge, but not far: the buffer for one
// is allocated before any of its data is read.
bool tileFits(uint32_t tile, uint32_t side) {
    return tile <= std::max<uint32_t>((side + 15) / 16 * 16, kMaxTileSide);
}

ImageReadResult failed(const QString& text) {
    return ImageReadResult::failure(ImageReadResult::Failed, text);
}

// Reads the rows of a picture, in strips or tiles, top row first as stored,
// and hands each stretch of a row to `take(row, y, x, columns)`: `row` holds
// `columns` pixels of `pixelBits` bits from column `x` on, the first at the
// highest bit of its first byte. A picture stored pixel after pixel is read
// whole with `plane` 0; one stored plane after plane, the plane of sample
// `plane` alone, `pixelBits` being those of one sample. The buffer is of
// `Word`s, so that 16-bit samples lie aligned.
template <typename Word, typename Take>
ImageReadResult readRows(TIFF* tiff, uint32_t width, uint32_t height, quint64 pixelBits,
                         uint16_t plane, const Messages& messages, Take take) {
    const auto bytesFor = [pixelBits](quint64 pixels) { return (pixels * pixelBits + 7) / 8; };
    if (!TIFFIsTiled(tiff)) {
        const tmsize_t lineBytes = TIFFScanlineSize(tiff);
        if (lineBytes <= 0 || quint64(lineBytes) < bytesFor(width))
            return failed(QStringLiteral("Unexpected scan line size"));
        std::vector<Word> line(std::size_t(lineBytes) / sizeof(Word) + 1);
        for (uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tiff, line.data(), y, plane) < 0)
                return failed(errorText(messages, "Read error"));
            take(line.data(), y, uint32_t(0), width);
        }
        return ImageReadResult::success();
    }
    uint32_t tileWidth = 0, tileHeight = 0;
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight);
    const tmsize_t tileBytes = TIFFTileSize(tiff);
    const tmsize_t rowBytes = TIFFTileRowSize(tiff);
    if (tileWidth == 0 || tileHeight == 0 || !tileFits(tileWidth, width) ||
        !tileFits(tileHeight, height) || rowBytes <= 0 || quint64(rowBytes) < bytesFor(tileWidth) ||
        rowBytes % tmsize_t(sizeof(Word)) != 0 || tileBytes <= 0 ||
        quint64(tileBytes) < quint64(rowBytes) * tileHeight)
        return failed(QStringLiteral("Unexpected tile size"));
    std::vector<Word> tile(std::size_t(tileBytes) / sizeof(Word) + 1);
    const std::size_t rowWords = std::size_t(rowBytes) / sizeof(Word);
    for (uint32_t y0 = 0; y0 < height; y0 += tileHeight) {
        for (uint32_t x0 = 0; x0 < width; x0 += tileWidth) {
            if (TIFFReadTile(tiff, tile.data(), x0, y0, 0, plane) < 0)
                return failed(errorText(messages, "Read error"));
            const uint32_t rows = std::min(tileHeight, height - y0);
            const uint32_t columns = std::min(tileWidth, width - x0);
            for (uint32_t r = 0; r < rows; ++r)
                take(tile.data() + r * rowWords, y0 + r, x0, columns);
        }
    }
    return ImageReadResult::success();
}

// The descriptor libtiff writes a file through, with procs of our own so
// that a write the system refused (a full disk) keeps the system's reason,
// which libtiff's own messages leave out. Closed by libtiff, or here when
// libtiff never took it.
struct WriteTarget {
    int descriptor = -1;
    int error = 0; // errno of the first read, write or seek that failed

    explicit WriteTarget(int fd) : descriptor(fd) {}
    ~WriteTarget() {
        if (descriptor >= 0) ::close(descriptor);
    }
    WriteTarget(const WriteTarget&) = delete;
    WriteTarget& operator=(const WriteTarget&) = delete;

    void fail(int code) {
        if (error == 0) error = code;
    }
};

tmsize_t readTarget(thandle_t handle, void* buffer, tmsize_t count) {
    auto* target = static_cast<WriteTarget*>(handle);
    ssize_t done;
    do {
        done = ::read(target->descriptor, buffer, std::size_t(count));
    } while (done < 0 && errno == EINTR);
    if (done < 0) target->fail(errno);
    return tmsize_t(done);
}

tmsize_t writeTarget(thandle_t handle, void* buffer, tmsize_t count) {
    auto* target = static_cast<WriteTarget*>(handle);
    int error = 0;
    if (count < 0 ||
        !descriptor_writer::writeAll(target->descriptor, static_cast<const char*>(buffer),
                                     std::size_t(count), &error)) {
        target->fail(error != 0 ? error : EINVAL);
        return -1;
    }
    return count;
}

toff_t seekTarget(thandle_t handle, toff_t offset, int whence) {
    auto* target = static_cast<WriteTarget*>(handle);
    const off_t position = ::lseek(target->descriptor, off_t(offset), whence);
    if (position < 0) target->fail(errno);
    return toff_t(position);
}

int closeTarget(thandle_t handle) {
    auto* target = static_cast<WriteTarget*>(handle);
    const int closed = ::close(target->descriptor);
    target->descriptor = -1;
    return closed;
}

toff_t sizeOfTarget(thandle_t handle) {
    struct stat status {};
    if (::fstat(static_cast<WriteTarget*>(handle)->descriptor, &status) != 0) return 0;
    return toff_t(status.st_size);
}

int mapNothing(thandle_t, void**, toff_t*) {
    return 0;
}

void unmapNothing(thandle_t, void*, toff_t) {}

Tiff openForWriting(WriteTarget* target, const QString& fileName, Messages* messages) {
    const QByteArray path = QFile::encodeName(fileName);
    TIFFOpenOptions* options = openOptions(messages);
    if (!options) throw std::bad_alloc();
    TIFF* tiff =
        TIFFClientOpenExt(path.constData(), "w", target, readTarget, writeTarget, seekTarget,
                          closeTarget, sizeOfTarget, mapNothing, unmapNothing, options);
    TIFFOpenOptionsFree(options);
    return Tiff(tiff);
}

// Why a write failed: the system's reason when it refused one, else
// libtiff's message.
QString writeProblem(const WriteTarget& target, const Messages& messages) {
    if (target.error != 0) return qt_error_string(target.error);
    return errorText(messages, "tiff_writer: write error");
}

// Written into a temporary file beside the target, which replaces the target
// only once it is complete: a write that fails (a full disk) leaves the file
// that was there as it was. libtiff writes through a duplicate of the
// temporary file's descriptor, which it closes; the file itself stays open
// until it is committed or, when the write failed, discarded.
template <typename Sample>
bool writeFile(const QString& fileName, const PixelView<Sample>& view, QString* error) {
    auto fail = [&](const QString& text) {
        if (error) *error = text;
        return false;
    };
    if (view.isEmpty()) return fail(QStringLiteral("No pixels to write"));
    ReplacingFile file(fileName);
    // The system's reason (a missing folder, no permission) is the error.
    if (!file.open()) return fail(file.errorString());
    const int duplicate = ::fcntl(file.handle(), F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0) return fail(qt_error_string(errno));
    WriteTarget target(duplicate);
    Messages messages;
    Tiff tiff = openForWriting(&target, fileName, &messages);
    if (!tiff) return fail(writeProblem(target, messages));

    const uint16_t alpha[] = {EXTRASAMPLE_UNASSALPHA};
    bool written =
        TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, uint32_t(view.width)) &&
        TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, uint32_t(view.height)) &&
        TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, uint16_t(8 * sizeof(Sample))) &&
        TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, uint16_t(4)) &&
        TIFFSetField(tiff.get(), TIFFTAG_EXTRASAMPLES, uint16_t(1), alpha) &&
        TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB)) &&
        TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG)) &&
        TIFFSetField(tiff.get(), TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT)) &&
        TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW)) &&
        TIFFSetField(tiff.get(), TIFFTAG_PREDICTOR, uint16_t(PREDICTOR_HORIZONTAL)) &&
        TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff.get(), 0));
    std::vector<Sample> line(std::size_t(view.rowSamples()));
    for (int y = 0; written && y < view.height; ++y) {
        toFileOrder(view.row(y), view.width, line.data());
        written = TIFFWriteScanline(tiff.get(), line.data(), uint32_t(y), 0) == 1;
    }
    if (written) written = TIFFFlush(tiff.get()) == 1;
    tiff.reset();
    // Closing may write too; its failure shows only here.
    if (target.error != 0) written = false;
    QString text = writeProblem(target, messages);
    if (written && !file.commit()) {
        written = false;
        text = file.errorString();
    }
    // Uncommitted, the temporary file goes with `file`.
    return written || fail(text);
}

// What the first directory of a file says about its picture.
struct Header {
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, photometric = 0, samplesPerPixel = 0, planar = 0, sampleFormat = 0;

    explicit Header(TIFF* tiff) {
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    }

    QString kind() const {
        return QStringLiteral("TIFF of %1 bits per sample, photometric %2, %3 samples per pixel")
            .arg(bits)
            .arg(photometric)
            .arg(samplesPerPixel);
    }
};

// Why the picture must not be read, checked before anything is allocated for
// its pixels: its size beyond the pixel limit, tiles far larger than the
// picture, rows or tiles beyond the buffer limit, strips or tiles outside
// the file or too small to hold `leastRawBytes`. Empty when it may be read.
QString pictureProblem(TIFF* tiff, const Header& header, quint64 fileSize, quint64 leastRawBytes) {
    if (!image_limits::fitsPixelLimit(header.width, header.height) || header.width > 0x7fffffffu ||
        header.height > 0x7fffffffu)
        return QStringLiteral("TIFF of %1 x %2 pixels is empty or beyond the limit")
            .arg(header.width)
            .arg(header.height);
    if (TIFFIsTiled(tiff)) {
        uint32_t tileWidth = 0, tileHeight = 0;
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight);
        if (tileWidth == 0 || tileHeight == 0 || !tileFits(tileWidth, header.width) ||
            !tileFits(tileHeight, header.height) || TIFFTileSize64(tiff) > maxBufferBytes())
            return QStringLiteral("Unexpected tile size");
    } else if (TIFFScanlineSize64(tiff) > maxBufferBytes()) {
        return QStringLiteral("Unexpected scan line size");
    }
    return storageProblem(tiff, fileSize, leastRawBytes);
}

// Why a picture stored plane after plane must not be read, beyond
// pictureProblem: each of its first `planes` planes, the ones read, must
// hold `planeBytes` bytes in strips or tiles of its own, the planes' strips
// or tiles coming one plane after another.
QString planesProblem(TIFF* tiff, const Header& header, int planes, quint64 fileSize,
                      quint64 planeBytes) {
    const uint32_t perPlane = stripCount(tiff) / std::max<uint16_t>(header.samplesPerPixel, 1);
    if (perPlane == 0 || planes > header.samplesPerPixel)
        return QStringLiteral("Unexpected number of strips");
    for (int plane = 0; plane < planes; ++plane) {
        const QString problem =
            stripsProblem(tiff, fileSize, uint32_t(plane) * perPlane, perPlane, planeBytes);
        if (!problem.isEmpty()) return problem;
    }
    return QString();
}

// Grey (black or white at zero), palette and RGB pictures of unsigned samples
// of 1, 2, 4, 8 or 16 bits, stored pixel after pixel, with or without extra
// samples (the first taken as alpha), are read here sample by sample:
// libtiff's RGBA interface would give the colours of some of them
// premultiplied (RGB) and of others not (grey), and drop the alpha of others
// (palette, 16-bit grey, grey with more than one extra sample).
class SampleLayout {
public:
    // Takes the picture's layout; false for a kind not read here, which is
    // left to the RGBA interface.
    bool take(TIFF* tiff, const Header& header) {
        if (header.sampleFormat != SAMPLEFORMAT_UINT || header.planar != PLANARCONFIG_CONTIG)
            return false;
        bits_ = header.bits;
        if (bits_ != 1 && bits_ != 2 && bits_ != 4 && bits_ != 8 && bits_ != 16) return false;
        switch (header.photometric) {
        case PHOTOMETRIC_MINISWHITE:
            whiteIsZero_ = true;
            Q_FALLTHROUGH();
        case PHOTOMETRIC_MINISBLACK:
            colours_ = 1;
            break;
        case PHOTOMETRIC_PALETTE:
            if (bits_ > 8 || !takePalette(tiff)) return false;
            colours_ = 1;
            break;
        case PHOTOMETRIC_RGB:
            colours_ = 3;
            break;
        default:
            return false;
        }
        samplesPerPixel_ = header.samplesPerPixel;
        const ExtraAlpha extra = extraAlpha(tiff, colours_, samplesPerPixel_);
        if (extra == ExtraAlpha::Contradictory) return false;
        // Extra samples are taken as the 16-bit reader takes them. A
        // palette's colours are never multiplied by alpha: its alpha is
        // taken as it is.
        alpha_ = extra != ExtraAlpha::None;
        premultiplied_ = extra == ExtraAlpha::Associated;
        return true;
    }

    int pixelBits() const { return samplesPerPixel_ * bits_; }

    // Turns `columns` pixels of `row` into straight ARGB.
    void decode(const uchar* row, uint32_t columns, QRgb* out) const {
        switch (bits_) {
        case 1:
            return decodeAs<1>(row, columns, out);
        case 2:
            return decodeAs<2>(row, columns, out);
        case 4:
            return decodeAs<4>(row, columns, out);
        case 8:
            return decodeAs<8>(row, columns, out);
        default:
            return decodeAs<16>(row, columns, out);
        }
    }

private:
    // The colour map, at 8 bits. libtiff takes a map with no entry above 255
    // for one of 8-bit entries, as some old writers stored them; so does this
    // reader. libtiff keeps a map only with one entry for each value of the
    // picture's bits per sample.
    bool takePalette(TIFF* tiff) {
        uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue)) return false;
        const int entries = 1 << bits_;
        bool eightBit = true;
        for (int i = 0; i < entries && eightBit; ++i)
            eightBit = red[i] < 256 && green[i] < 256 && blue[i] < 256;
        auto level = [eightBit](uint16_t v) {
            return eightBit ? int(v) : (v * 255 + 32767) / 65535;
        };
        palette_.resize(std::size_t(entries));
        for (int i = 0; i < entries; ++i)
            palette_[std::size_t(i)] = qRgb(level(red[i]), level(green[i]), level(blue[i]));
        return true;
    }

    // Sample `index` of a row of `Bits`-bit samples (16-bit ones in machine order).
    template <int Bits> static uint32_t sampleAt(const uchar* row, quint64 index) {
        if (Bits == 8) return row[index];
        if (Bits == 16) {
            uint16_t value;
            std::memcpy(&value, row + 2 * index, 2);
            return value;
        }
        const quint64 bit = index * Bits;
        return (row[bit / 8] >> (8 - Bits - bit % 8)) & ((1u << Bits) - 1);
    }

    template <int Bits> void decodeAs(const uchar* row, uint32_t columns, QRgb* out) const {
        constexpr uint32_t top = (1u << Bits) - 1;
        const auto toByte = [](uint32_t v) { return int((v * 255u + top / 2) / top); };
        quint64 sample = 0;
        for (uint32_t x = 0; x < columns; ++x, sample += quint64(samplesPerPixel_)) {
            const uint32_t alpha = alpha_ ? sampleAt<Bits>(row, sample + quint64(colours_)) : top;
            if (!palette_.empty()) {
                out[x] = (palette_[sampleAt<Bits>(row, sample)] & 0xffffffu) | QRgb(toByte(alpha))
                                                                                   << 24;
                continue;
            }
            uint32_t level[3] = {};
            for (int c = 0; c < colours_; ++c) {
                uint32_t v = sampleAt<Bits>(row, sample + quint64(c));
                // Stored multiplied by alpha: the straight value, rounded.
                if (premultiplied_)
                    v = alpha == 0 ? 0 : std::min(top, (v * top + alpha / 2) / alpha);
                level[c] = whiteIsZero_ ? top - v : v;
            }
            if (colours_ == 1) level[1] = level[2] = level[0];
            out[x] = qRgba(toByte(level[0]), toByte(level[1]), toByte(level[2]), toByte(alpha));
        }
    }

    int bits_ = 0;
    int colours_ = 0; // 1 for grey or a palette index, 3 for RGB
    int samplesPerPixel_ = 0;
    bool alpha_ = false;
    bool premultiplied_ = false; // the colours are stored multiplied by alpha
    bool whiteIsZero_ = false;
    std::vector<QRgb> palette_; // the colour of each index, for a palette picture
};

ImageReadResult readBySample(TIFF* tiff, const Header& header, const SampleLayout& layout,
                             const Messages& messages, QImage* image) {
    QImage read(int(header.width), int(header.height), QImage::Format_ARGB32);
    if (read.isNull()) throw std::bad_alloc();
    uchar* const pixels = read.bits();
    const qsizetype rowBytes = read.bytesPerLine();
    const ImageReadResult result = readRows<uchar>(
        tiff, header.width, header.height, quint64(layout.pixelBits()), 0, messages,
        [&](const uchar* row, uint32_t y, uint32_t x, uint32_t columns) {
            layout.decode(row, columns, reinterpret_cast<QRgb*>(pixels + y * rowBytes) + x);
        });
    if (result.ok()) *image = std::move(read);
    return result;
}

// Any other picture libtiff's RGBA interface takes (CMYK, YCbCr, separate
// planes, ...), at 8 bits, top row first as stored. For these libtiff
// premultiplies straight alpha and keeps associated alpha as it is, so the
// result is premultiplied throughout.
ImageReadResult readThroughRgba(TIFF* tiff, const Header& header, const Messages& messages,
                                QImage* image) {
    char why[1024] = {};
    if (!TIFFRGBAImageOK(tiff, why))
        return failed(header.kind() + QStringLiteral(": ") + QString::fromLocal8Bit(why));
    struct Reading {
        TIFFRGBAImage image{};
        bool begun = false;
        ~Reading() {
            if (begun) TIFFRGBAImageEnd(&image);
        }
    } reading;
    reading.begun = TIFFRGBAImageBegin(&reading.image, tiff, 1, why) != 0;
    if (!reading.begun)
        return failed(header.kind() + QStringLiteral(": ") + QString::fromLocal8Bit(why));
    // Asked for the orientation the file has, libtiff neither flips nor
    // turns the rows: every picture opens as stored, whatever that tag says.
    reading.image.req_orientation = reading.image.orientation;
    QImage read(int(header.width), int(header.height), QImage::Format_RGBA8888_Premultiplied);
    if (read.isNull()) throw std::bad_alloc();
    // One word a pixel, red in its lowest byte: rows of exactly the width.
    auto* raster = reinterpret_cast<uint32_t*>(read.bits());
    if (!TIFFRGBAImageGet(&reading.image, raster, header.width, header.height))
        return failed(errorText(messages, "Read error"));
    if (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
        for (qsizetype i = 0, n = qsizetype(header.width) * header.height; i < n; ++i)
            raster[i] = qbswap(raster[i]);
    }
    *image = std::move(read);
    return ImageReadResult::success();
}

// Reads 16-bit RGB stored pixel after pixel into `view`: red, green, blue,
// then alpha when `alpha` (opaque otherwise), and any further samples
// skipped.
ImageReadResult readContiguous16(TIFF* tiff, const Header& header, bool alpha,
                                 const Messages& messages, const PixelView16& view) {
    const int samplesPerPixel = header.samplesPerPixel;
    return readRows<quint16>(
        tiff, header.width, header.height, quint64(samplesPerPixel) * 16, 0, messages,
        [&](const quint16* row, uint32_t y, uint32_t x, uint32_t columns) {
            toStoreOrder(row, samplesPerPixel, alpha, int(columns), view.row(int(y)) + 4 * x);
        });
}

void makeOpaque(const PixelView16& view) {
    for (int y = 0; y < view.height; ++y) {
        quint16* pixel = view.row(y);
        for (int x = 0; x < view.width; ++x)
            pixel[4 * x + 3] = 65535;
    }
}

// Reads 16-bit RGB stored plane after plane into `view`: the red, green and
// blue planes and, when `alpha`, the alpha plane (opaque otherwise); further
// planes are never read. One plane is read whole before the next, top row
// first, as libtiff decodes a strip.
ImageReadResult readPlanes16(TIFF* tiff, const Header& header, bool alpha, const Messages& messages,
                             const PixelView16& view) {
    if (!alpha) makeOpaque(view);
    // Red, green, blue and alpha go to the store's samples 2, 1, 0 and 3.
    constexpr int channels[] = {2, 1, 0, 3};
    const uint16_t planes = alpha ? 4 : 3;
    for (uint16_t plane = 0; plane < planes; ++plane) {
        const int channel = channels[plane];
        const ImageReadResult result =
            readRows<quint16>(tiff, header.width, header.height, 16, plane, messages,
                              [&](const quint16* row, uint32_t y, uint32_t x, uint32_t columns) {
                                  quint16* to = view.row(int(y)) + 4 * x + channel;
                                  for (uint32_t i = 0; i < columns; ++i)
                                      to[4 * i] = row[i];
                              });
        if (!result.ok()) return result;
    }
    return ImageReadResult::success();
}

// Divides out the alpha the colours were stored multiplied by, rounded:
// c = min(65535, (c' x 65535 + a / 2) / a), and 0 where a is 0. The
// numerator stays below 2^32.
void divideByAlpha(const PixelView16& view) {
    for (int y = 0; y < view.height; ++y) {
        quint16* pixel = view.row(y);
        for (int x = 0; x < view.width; ++x, pixel += 4) {
            const uint32_t alpha = pixel[3];
            for (int c = 0; c < 3; ++c)
                pixel[c] = alpha == 0 ? 0
                                      : quint16(std::min<uint32_t>(
                                            65535u, (pixel[c] * 65535u + alpha / 2) / alpha));
        }
    }
}

} // namespace

ImageReadResult readRgb16(const QString& fileName, PixelStore16& pixels) {
    pixels.clear();
    Messages messages;
    quint64 fileSize = 0;
    Tiff tiff = openForReading(fileName, &messages, &fileSize);
    if (!tiff)
        return ImageReadResult::failure(ImageReadResult::Unrecognised,
                                        QStringLiteral("tiff_reader: fail to open file"));
    const Header header(tiff.get());
    if (header.bits != 16 || header.photometric != PHOTOMETRIC_RGB)
        return ImageReadResult::failure(ImageReadResult::WrongKind, header.kind());
    // RGB at 16 bits is this reader's: with fewer than three colour samples
    // a pixel the file contradicts itself, and no other reader may guess at
    // it.
    if (header.samplesPerPixel < 3) return failed(header.kind());
    // Floating-point and signed samples are left to the general reader.
    if (header.sampleFormat != SAMPLEFORMAT_UINT)
        return ImageReadResult::failure(ImageReadResult::WrongKind, header.kind());
    const ExtraAlpha extra = extraAlpha(tiff.get(), 3, header.samplesPerPixel);
    if (extra == ExtraAlpha::Contradictory) return failed(header.kind());
    const bool alpha = extra != ExtraAlpha::None;
    const bool planes = header.planar == PLANARCONFIG_SEPARATE;
    const quint64 planeBytes = quint64(header.width) * header.height * 2;
    QString problem =
        pictureProblem(tiff.get(), header, fileSize, planeBytes * header.samplesPerPixel);
    if (problem.isEmpty() && planes)
        problem = planesProblem(tiff.get(), header, alpha ? 4 : 3, fileSize, planeBytes);
    if (!problem.isEmpty()) return failed(problem);
    pixels.allocate(int(header.width), int(header.height));
    const PixelView16 view = pixels.view();
    const ImageReadResult result =
        planes ? readPlanes16(tiff.get(), header, alpha, messages, view)
               : readContiguous16(tiff.get(), header, alpha, messages, view);
    if (!result.ok()) {
        pixels.clear();
        return result;
    }
    if (extra == ExtraAlpha::Associated) divideByAlpha(view);
    return result;
}

bool isTiff(const uchar* data, std::size_t size) {
    if (!data || size < 4) return false;
    const bool little = data[0] == 'I' && data[1] == 'I' && data[3] == 0;
    const bool big = data[0] == 'M' && data[1] == 'M' && data[2] == 0;
    const uchar version = little ? data[2] : big ? data[3] : 0;
    // 42 for a classic file, 43 for a big one.
    return version == 42 || version == 43;
}

ImageReadResult readImage(const uchar* data, std::size_t size, QImage* image) {
    if (!isTiff(data, size))
        return ImageReadResult::failure(ImageReadResult::Unrecognised,
                                        QStringLiteral("tiff_reader: no TIFF file"));
    Messages messages;
    MemoryFile file{data, quint64(size), 0};
    Tiff tiff = openMemory(&file, &messages);
    if (!tiff) return failed(errorText(messages, "tiff_reader: fail to open file"));
    const Header header(tiff.get());
    SampleLayout layout;
    const bool bySample = layout.take(tiff.get(), header);
    // The fewest bytes any kind of picture of this size and depth unpacks to.
    const quint64 pixels = quint64(header.width) * header.height;
    const quint64 leastRawBytes =
        bySample ? pixels * quint64(layout.pixelBits()) / 8 : pixels * header.bits / 8;
    const QString problem = pictureProblem(tiff.get(), header, quint64(size), leastRawBytes);
    if (!problem.isEmpty()) return failed(problem);
    return bySample ? readBySample(tiff.get(), header, layout, messages, image)
                    : readThroughRgba(tiff.get(), header, messages, image);
}

bool write(const QString& fileName, const PixelView8& pixels, QString* error) {
    return writeFile(fileName, pixels, error);
}

bool write(const QString& fileName, const PixelView16& pixels, QString* error) {
    return writeFile(fileName, pixels, error);
}

} // namespace tiff_io
