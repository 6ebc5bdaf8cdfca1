/*
 * Reads a file's bytes through its descriptor with pread, which leaves the descriptor's position
 * alone. readAt keeps reading until all requested bytes arrive and turns any error, or an early
 * end of file, into a reason string. FileBytes uses readAt to copy everything from an offset to
 * the fstat size into a buffer it owns. DescriptorDevice serves QIODevice reads from its current
 * position through readAt, stopping at the size it took when opened.
 */
#include "files/descriptor_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>

namespace {

// Sets the reason only when the caller passed somewhere to put it, and returns false so callers
// can fail in one line.
bool fail(QString* error, const QString& why) {
    if (error) *error = why;
    return false;
}

// One pread asks for no more than this: the system may take no more at once.
constexpr std::size_t kMaxReadBytes = std::size_t(1) << 30;

} // namespace

namespace descriptor_reader {

bool readAt(int descriptor, quint64 offset, void* data, std::size_t size, QString* error) {
    auto* to = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        // off_t is signed, so a position beyond its maximum cannot be passed to pread.
        if (offset + done > quint64(std::numeric_limits<off_t>::max()))
            return fail(error, qt_error_string(EOVERFLOW));
        const ssize_t got = ::pread(descriptor, to + done, std::min(size - done, kMaxReadBytes),
                                    off_t(offset + done));
        // An interrupted call retries from the same `done`.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail(error, qt_error_string(errno));
        // pread returning 0 means end of file; with offset 100 and size 50, a file ending at 120
        // gives "after 120 of 150 bytes".
        if (got == 0)
            return fail(error, QStringLiteral("it ended after %1 of %2 bytes: it was cut short "
                                              "while it was read")
                                   .arg(qulonglong(offset + done))
                                   .arg(qulonglong(offset + size)));
        done += std::size_t(got);
    }
    return true;
}

} // namespace descriptor_reader

bool FileBytes::read(int descriptor, quint64 offset, QString* error) {
    release();
    struct stat status;
    if (::fstat(descriptor, &status) != 0) return fail(error, qt_error_string(errno));
    // A negative st_size counts as empty.
    const quint64 end = status.st_size > 0 ? quint64(status.st_size) : 0;
    if (end <= offset) return true;
    if (end - offset > kMaxBytes) return fail(error, QStringLiteral("the file is too large"));
    const std::size_t size = std::size_t(end - offset);
    // Not value-initialised: every byte is read over at once.
    std::unique_ptr<uchar[]> data(new uchar[size]);
    if (!descriptor_reader::readAt(descriptor, offset, data.get(), size, error)) return false;
    data_ = std::move(data);
    size_ = size;
    return true;
}

QByteArray FileBytes::byteArray() const {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data_.get()), int(size_));
}

void FileBytes::release() {
    data_.reset();
    size_ = 0;
}

DescriptorDevice::DescriptorDevice(int descriptor) : descriptor_(descriptor) {}

bool DescriptorDevice::openForReading() {
    struct stat status;
    if (::fstat(descriptor_, &status) != 0) return fail(&failure_, qt_error_string(errno));
    size_ = status.st_size > 0 ? qint64(status.st_size) : 0;
    failure_.clear();
    return open(QIODevice::ReadOnly);
}

qint64 DescriptorDevice::readData(char* data, qint64 maxSize) {
    const qint64 at = pos();
    // With size 100, position 90 and maxSize 64, count is 10; at or past the end it is 0.
    const qint64 count = std::min(maxSize, size_ - at);
    if (count <= 0) return 0;
    if (!descriptor_reader::readAt(descriptor_, quint64(at), data, std::size_t(count), &failure_))
        return -1;
    return count;
}
