/*
 * Parses the host's command-line request and moves pixels between the host's shared sections and
 * the bridge's own buffers. hostRequestOf and hostImageBytes turn the arguments into sizes;
 * HostBridge::load checks those sizes and the sections, allocates buffers at the requested depth,
 * reads each section straight into its buffer and converts it in place. writeBack later converts
 * the result buffer back in blocks and writes it through the writer load opened. The conversions
 * swap red and blue, and at 16 bits also read or write each sample in the host's byte order.
 */
#include "shell/host_bridge.h"

#include "files/image_limits.h"
#include "shell/host_section.h"

#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// The whole text as a number in `base`; `fallback` when it is not one or does not fit an int.
int wholeNumber(const char* text, int base, int fallback) {
    // strtol alone takes leading blanks, a sign and, in base 16, a "0x" prefix; the end check
    // refuses trailing text, so "1f" in base 16 gives 31 but "1fz" the fallback. The range check
    // matters where long is wider than int.
    if (!text || !*text) return fallback;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, base);
    if (errno != 0 || *end != '\0' || value < INT_MIN || value > INT_MAX) return fallback;
    return int(value);
}

// Host pixels (r, g, b, a) to ours (b, g, r, a) and back: the same
// exchange, made in place.
void exchangeRedBlue8(uchar* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, pixels += 4)
        std::swap(pixels[0], pixels[2]);
}

template <bool Little> quint16 readSample(const uchar* bytes) {
    return Little ? qFromLittleEndian<quint16>(bytes) : qFromBigEndian<quint16>(bytes);
}

template <bool Little> void writeSample(quint16 sample, uchar* bytes) {
    if (Little)
        qToLittleEndian<quint16>(sample, bytes);
    else
        qToBigEndian<quint16>(sample, bytes);
}

// The host's bytes of `count` pixels (r, g, b, a in its byte order), read
// over themselves into our samples (b, g, r, a in machine order).
template <bool Little> void toOurs16(quint16* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, pixels += 4) {
        const auto* bytes = reinterpret_cast<const uchar*>(pixels);
        // All four samples are read before any is written, since the writes land on the bytes
        // being read: little-endian bytes 34 12 become red 0x1234, stored in the third slot.
        const quint16 red = readSample<Little>(bytes), green = readSample<Little>(bytes + 2),
                      blue = readSample<Little>(bytes + 4), alpha = readSample<Little>(bytes + 6);
        pixels[0] = blue;
        pixels[1] = green;
        pixels[2] = red;
        pixels[3] = alpha;
    }
}

template <bool Little> void toHosts16(const quint16* from, uchar* to, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, from += 4, to += 8) {
        writeSample<Little>(from[2], to);
        writeSample<Little>(from[1], to + 2);
        writeSample<Little>(from[0], to + 4);
        writeSample<Little>(from[3], to + 6);
    }
}

void toOurs16(bool little, quint16* pixels, std::size_t count) {
    if (little)
        toOurs16<true>(pixels, count);
    else
        toOurs16<false>(pixels, count);
}

void toHosts16(bool little, const quint16* from, uchar* to, std::size_t count) {
    if (little)
        toHosts16<true>(from, to, count);
    else
        toHosts16<false>(from, to, count);
}

// The pixels written back at a time, converted into a block of their own.
constexpr std::size_t kWriteBackPixels = std::size_t(1) << 16;

HostLoad refuse(QString* error, const QString& text) {
    if (error) *error = text;
    return HostLoad::Refused;
}

} // namespace

HostRequest hostRequestOf(int argc, const char* const* argv) {
    HostRequest request;
    if (argc < 9 || !argv) return request;
    request.resultFd = wholeNumber(argv[2], 16, -1);
    request.sourceFd = wholeNumber(argv[3], 16, -1);
    request.width = wholeNumber(argv[4], 10, 0);
    request.height = wholeNumber(argv[5], 10, 0);
    request.bits = wholeNumber(argv[6], 10, 0);
    // Any byte-order word but exactly "little" means big-endian.
    request.littleEndian = qstrcmp(argv[7], "little") == 0;
    request.name = QString::fromLocal8Bit(argv[8]);
    return request;
}

std::uint64_t hostImageBytes(int width, int height, int bits) {
    if (width <= 0 || height <= 0 || (bits != 8 && bits != 16)) return 0;
    const std::uint64_t pixelBytes = std::uint64_t(bits / 8) * 4;
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    // Width times height fits 64 bits but times 8 may not: near 2^31 by 2^31 pixels at 16 bits
    // would need about 2^65 bytes, so such sizes give 0. For 100 x 50 pixels at 16 bits the answer
    // is 5000 x 8 = 40000.
    if (pixels > UINT64_MAX / pixelBytes) return 0;
    return pixels * pixelBytes;
}

HostBridge::HostBridge(const HostRequest& request) : request_(request) {}

HostLoad HostBridge::load(QString* error) {
    // Cleared first so that any answer but Taken leaves no buffers, even after an earlier
    // successful load.
    clearBuffers();
    const HostRequest& r = request_;
    const std::uint64_t bytes = hostImageBytes(r.width, r.height, r.bits);
    if (bytes == 0)
        return refuse(error, QStringLiteral("No image of %1 x %2 pixels at %3 bits per sample")
                                 .arg(r.width)
                                 .arg(r.height)
                                 .arg(r.bits));
    // The host's sizes are trusted no more than a file's header.
    if (!image_limits::fitsPixelLimit(r.width, r.height))
        return refuse(error, QStringLiteral("a picture of %1 x %2 pixels is beyond the limit")
                                 .arg(r.width)
                                 .arg(r.height));
    // Before any work: sections that cannot serve the image, a result
    // section that cannot take the result among them, are found now, not
    // when the user applies.
    if (!host_section::holds(r.sourceFd, bytes, "source", error) ||
        !host_section::holds(r.resultFd, bytes, "result", error) ||
        !result_.open(r.resultFd, bytes, "result", error))
        return HostLoad::Failed;

    // Each section is read straight into its buffer and converted there.
    void* source = nullptr;
    void* result = nullptr;
    if (r.bits == 8) {
        source8_.allocate(r.width, r.height);
        result8_.allocate(r.width, r.height);
        source = source8_.data();
        result = result8_.data();
    } else {
        source16_.allocate(r.width, r.height);
        result16_.allocate(r.width, r.height);
        source = source16_.data();
        result = result16_.data();
    }
    // Both sections are read before either is converted, so a failed read leaves nothing half
    // converted.
    if (!host_section::read(r.sourceFd, source, bytes, "source", error) ||
        !host_section::read(r.resultFd, result, bytes, "result", error)) {
        clearBuffers();
        return HostLoad::Failed;
    }
    const std::size_t pixels = std::size_t(r.width) * std::size_t(r.height);
    if (r.bits == 8) {
        exchangeRedBlue8(source8_.data(), pixels);
        exchangeRedBlue8(result8_.data(), pixels);
    } else {
        toOurs16(r.littleEndian, source16_.data(), pixels);
        toOurs16(r.littleEndian, result16_.data(), pixels);
    }
    // Set only here, after both conversions, so writeBack never sends buffers still in the host's
    // order.
    loaded_ = true;
    return HostLoad::Taken;
}

void HostBridge::clearBuffers() {
    loaded_ = false;
    source8_.clear();
    result8_.clear();
    source16_.clear();
    result16_.clear();
}

bool HostBridge::writeBack(QString* error) const {
    if (!loaded_) {
        if (error) *error = QStringLiteral("No host image was loaded");
        return false;
    }
    const HostRequest& r = request_;
    const std::uint64_t bytes = hostImageBytes(r.width, r.height, r.bits);
    // Checked again because the section may have shrunk since load; failing here writes nothing.
    if (!host_section::holds(r.resultFd, bytes, "result", error)) return false;
    const std::size_t pixels = std::size_t(r.width) * std::size_t(r.height);
    const std::size_t pixelBytes = std::size_t(r.bits / 8) * 4;
    // One block of at most 65536 pixels, 256 KiB at 8 bits or 512 KiB at 16, serves every chunk,
    // so the result buffer itself is never converted and stays usable afterwards.
    std::unique_ptr<uchar[]> block(new uchar[std::min(pixels, kWriteBackPixels) * pixelBytes]);
    for (std::size_t first = 0; first < pixels; first += kWriteBackPixels) {
        // For 100000 pixels at 16 bits: a chunk of 65536 pixels written at byte 0, then one of
        // 34464 at byte 524288.
        const std::size_t count = std::min(pixels - first, kWriteBackPixels);
        if (r.bits == 8) {
            // result8_ holds bytes and result16_ samples, so first * 4 is the chunk's first pixel
            // in either.
            std::memcpy(block.get(), result8_.data() + first * 4, count * 4);
            exchangeRedBlue8(block.get(), count);
        } else {
            toHosts16(r.littleEndian, result16_.data() + first * 4, block.get(), count);
        }
        if (!result_.write(std::uint64_t(first) * pixelBytes, block.get(), count * pixelBytes,
                           error))
            return false;
    }
    return true;
}
