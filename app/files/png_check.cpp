#include "files/png_check.h"

#include "files/image_limits.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace png_check {

namespace {

// Deflate turns at most 1032 bytes into one (a 258-byte match in two bits).
constexpr quint64 kDeflateRatio = 1032;
// All the text and profiles of one file together may unpack to this much.
constexpr quint64 kMaxInflatedBytes = quint64(16) << 20;

const uchar kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

quint32 big32(const uchar* p) {
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

bool isChunk(const uchar* type, const char* name) {
    return std::memcmp(type, name, 4) == 0;
}

bool validDepth(int colourType, int depth) {
    switch (colourType) {
    case 0:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

int channelsOf(int colourType) {
    switch (colourType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

// The size, depth and colour type in the data of a header chunk.
void headerFacts(const uchar* body, Facts* facts) {
    facts->width = big32(body);
    facts->height = big32(body + 4);
    facts->depth = body[8];
    facts->colourType = body[9];
}

// The chunks' heads read through a window of the data. A PNG may cut its
// pixel data into millions of chunks of a few bytes (valid, and taken by
// every reader): one read per head would cost more than decoding them. A
// head that follows the last one closely is taken from the window, read
// anew from there when it lies outside; heads far apart are read alone, as
// a window would bring mostly pixel data. A window that cannot be read
// whole (the data end or fail inside it) gives way to reads of just the
// bytes wanted, up to where it would have ended: whether they can be had,
// and the reason when not, are never the window's.
class HeadReader {
public:
    HeadReader(const ReadAt& read, quint64 size) : read_(read), size_(size) {}

    // As ReadAt, for a few bytes at a time.
    bool read(quint64 at, uchar* to, std::size_t count, QString* error) {
        const bool near = at < next_ + kNearBytes;
        next_ = at + count;
        if (at < start_ || at - start_ > filled_ || count > filled_ - (at - start_)) {
            filled_ = 0;
            if (!near || at < unreadableUntil_ || !fill(at, count))
                return read_(at, to, count, error);
        }
        std::memcpy(to, window_.data() + (at - start_), count);
        return true;
    }

private:
    // A gap after the last read shorter than this: its chunk was small.
    static constexpr quint64 kNearBytes = 4 * 1024;
    static constexpr std::size_t kWindowBytes = 64 * 1024;

    // Reads the window at `at`; false when it would not hold `count` bytes
    // or cannot be read whole.
    bool fill(quint64 at, std::size_t count) {
        if (at >= size_) return false;
        const std::size_t wanted = std::size_t(std::min<quint64>(kWindowBytes, size_ - at));
        QString ignored;
        window_.resize(kWindowBytes);
        if (wanted < count || !read_(at, window_.data(), wanted, &ignored)) {
            // Not tried again over the same bytes: each head there would
            // read the whole window in vain.
            unreadableUntil_ = at + wanted;
            return false;
        }
        start_ = at;
        filled_ = wanted;
        return true;
    }

    const ReadAt& read_;
    const quint64 size_;
    std::vector<uchar> window_;
    quint64 start_ = 0;      // where the window lies in the data
    std::size_t filled_ = 0; // how much of it holds data
    quint64 next_ = 0;       // where the last read ended
    // Heads before this are read alone: a window over them failed.
    quint64 unreadableUntil_ = 0;
};

// The piece of a compressed chunk read at a time.
constexpr std::size_t kPieceBytes = 64 * 1024;

// Counts into `total` what the deflate stream of `count` bytes at `at`
// inflates to, stopping once it passes `budget` (a stream that is not
// deflate counts nothing: the decoder will skip it). False, with `error`
// set, when the bytes cannot be read.
bool countInflated(const ReadAt& read, quint64 at, quint64 count, quint64 budget, quint64* total,
                   QString* error) {
    *total = 0;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        *total = budget + 1;
        return true;
    }
    std::vector<uchar> in(std::size_t(std::min<quint64>(count, kPieceBytes)));
    std::vector<uchar> scratch(64 * 1024);
    bool readable = true;
    int result = Z_OK;
    while (count > 0 && result == Z_OK && *total <= budget) {
        const std::size_t piece = std::size_t(std::min<quint64>(count, in.size()));
        if (!read(at, in.data(), piece, error)) {
            readable = false;
            break;
        }
        at += piece;
        count -= piece;
        stream.next_in = in.data();
        stream.avail_in = uInt(piece);
        do {
            stream.next_out = scratch.data();
            stream.avail_out = uInt(scratch.size());
            result = inflate(&stream, Z_NO_FLUSH);
            *total += scratch.size() - stream.avail_out;
        } while (result == Z_OK && stream.avail_out == 0 && *total <= budget);
        // When the piece runs out just as the output fills the scratch, the
        // next call has nothing to work on and answers Z_BUF_ERROR: it only
        // asks for the next piece. The stream's end and damage end the count.
        if (result == Z_BUF_ERROR && stream.avail_in == 0) result = Z_OK;
    }
    inflateEnd(&stream);
    return readable;
}

// Where the compressed part of a zTXt, iTXt or iCCP chunk starts in its
// data; `size` when it has none.
std::size_t compressedStart(const uchar* type, const uchar* data, std::size_t size) {
    const auto* keyEnd = static_cast<const uchar*>(std::memchr(data, 0, size));
    if (!keyEnd) return size;
    std::size_t at = std::size_t(keyEnd - data) + 1;
    if (isChunk(type, "zTXt") || isChunk(type, "iCCP")) return at + 1; // the method byte
    // iTXt: compression flag, method, language tag, translated keyword, text.
    if (at + 2 > size || data[at] == 0) return size;
    at += 2;
    for (int field = 0; field < 2; ++field) {
        const auto* end = static_cast<const uchar*>(std::memchr(data + at, 0, size - at));
        if (!end) return size;
        at = std::size_t(end - data) + 1;
    }
    return at;
}

} // namespace

bool hasSignature(const uchar* data, std::size_t size) {
    return size >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

bool readHeader(const uchar* data, std::size_t size, Facts* facts) {
    if (size < kHeadBytes || !hasSignature(data, size) || big32(data + 8) != 13 ||
        !isChunk(data + 12, "IHDR"))
        return false;
    headerFacts(data + 16, facts);
    return true;
}

QString inspect(const uchar* data, std::size_t size, Facts* facts) {
    return inspect(
        [data, size](quint64 at, void* to, std::size_t count, QString* error) {
            if (at > size || count > size - at) {
                if (error) *error = QStringLiteral("the PNG ends early");
                return false;
            }
            std::memcpy(to, data + at, count);
            return true;
        },
        size, facts);
}

QString inspect(const ReadAt& read, quint64 size, Facts* facts) {
    QString why;
    HeadReader heads(read, size);
    uchar head[8]; // the signature, then each chunk's length and type
    if (size < 8) return QStringLiteral("no PNG signature");
    if (!heads.read(0, head, 8, &why)) return why;
    if (!hasSignature(head, 8)) return QStringLiteral("no PNG signature");
    Facts found;
    quint64 at = 8;
    bool header = false;
    quint64 compressedPixels = 0;
    quint64 inflated = 0;
    std::vector<uchar> prefix;
    for (;;) {
        if (size - at < 12) return QStringLiteral("the PNG ends inside a chunk");
        if (!heads.read(at, head, 8, &why)) return why;
        const quint32 length = big32(head);
        const uchar* type = head + 4;
        if (length > 0x7fffffffu || length > size - at - 12)
            return QStringLiteral("a PNG chunk is longer than the data");
        const quint64 bodyAt = at + 8;
        at += 12 + quint64(length);
        if (!header) {
            if (!isChunk(type, "IHDR") || length != 13)
                return QStringLiteral("the PNG does not begin with its header");
            uchar body[13];
            if (!heads.read(bodyAt, body, sizeof body, &why)) return why;
            headerFacts(body, &found);
            if (found.width == 0 || found.height == 0 || found.width > 0x7fffffffu ||
                found.height > 0x7fffffffu || !validDepth(found.colourType, found.depth) ||
                body[10] != 0 || body[11] != 0 || body[12] > 1)
                return QStringLiteral("invalid PNG header");
            if (!image_limits::fitsPixelLimit(found.width, found.height))
                return QStringLiteral("a PNG of %1 x %2 pixels is beyond the limit")
                    .arg(found.width)
                    .arg(found.height);
            header = true;
            continue;
        }
        if (isChunk(type, "IDAT")) {
            compressedPixels += length;
        } else if (isChunk(type, "zTXt") || isChunk(type, "iTXt") || isChunk(type, "iCCP")) {
            // The keyword and the fields before the compressed part are
            // short; one that runs past the first piece has none the
            // decoders would unpack.
            prefix.resize(std::min<std::size_t>(length, kPieceBytes));
            if (!read(bodyAt, prefix.data(), prefix.size(), &why)) return why;
            std::size_t start = compressedStart(type, prefix.data(), prefix.size());
            if (start >= prefix.size() && prefix.size() < length) start = length;
            if (start < length) {
                quint64 count = 0;
                if (!countInflated(read, bodyAt + start, length - start,
                                   kMaxInflatedBytes - inflated, &count, &why))
                    return why;
                inflated += count;
                if (inflated > kMaxInflatedBytes)
                    return QStringLiteral("the PNG's text or profile unpacks beyond the limit");
            }
        } else if (isChunk(type, "IEND")) {
            break;
        }
    }
    // Every row is a filter byte and its samples; an interlaced picture's
    // passes need a little more.
    const quint64 rowBytes =
        (quint64(found.width) * channelsOf(found.colourType) * quint64(found.depth) + 7) / 8;
    const quint64 rawBytes = quint64(found.height) * (1 + rowBytes);
    if (compressedPixels == 0 || rawBytes > compressedPixels * kDeflateRatio + kDeflateRatio)
        return QStringLiteral("the PNG's data cannot hold its %1 x %2 pixels")
            .arg(found.width)
            .arg(found.height);
    found.end = std::size_t(at);
    if (facts) *facts = found;
    return QString();
}

} // namespace png_check
