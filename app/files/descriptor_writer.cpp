#include "files/descriptor_writer.h"

#include "files/replacing_file.h"

#include <cerrno>
#include <limits>

#include <unistd.h>

namespace {

// Enough to make the many small writes of a data stream few system calls.
constexpr int kBufferBytes = 1 << 16;

// Writes all `size` bytes at `data` through `writeSome(data, size, written)`,
// one system call that writes some of what is left after `written` bytes,
// going on after partial writes and interruptions.
template <typename WriteSome>
bool writeLoop(const char* data, std::size_t size, int* error, WriteSome writeSome) {
    std::size_t written = 0;
    while (written < size) {
        const ssize_t done = writeSome(data + written, size - written, written);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            *error = done < 0 ? errno : EIO;
            return false;
        }
        written += std::size_t(done);
    }
    return true;
}

} // namespace

namespace descriptor_writer {

bool writeAll(int descriptor, const char* data, std::size_t size, int* error) {
    return writeLoop(data, size, error,
                     [descriptor](const char* from, std::size_t left, std::size_t) {
                         return ::write(descriptor, from, left);
                     });
}

bool writeAllAt(int descriptor, quint64 offset, const char* data, std::size_t size, int* error) {
    if (size > 0 && (offset > quint64(std::numeric_limits<off_t>::max()) ||
                     size - 1 > quint64(std::numeric_limits<off_t>::max()) - offset)) {
        *error = EOVERFLOW;
        return false;
    }
    return writeLoop(data, size, error,
                     [descriptor, offset](const char* from, std::size_t left, std::size_t written) {
                         return ::pwrite(descriptor, from, left, off_t(offset + written));
                     });
}

bool writeFile(const QString& fileName, const std::function<bool(QIODevice&, QString*)>& write,
               QString* error) {
    ReplacingFile file(fileName);
    // The system's reason (a missing folder, no permission) is the error.
    if (!file.open()) {
        *error = file.errorString();
        return false;
    }
    DescriptorWriter out(file.handle());
    QString why;
    if (!write(out, &why) || !out.finish()) {
        *error = out.failed() ? out.reason() : why;
        return false; // uncommitted, the temporary file goes with `file`
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace descriptor_writer

DescriptorWriter::DescriptorWriter(int descriptor) : descriptor_(descriptor) {
    buffer_.reserve(kBufferBytes);
    open(QIODevice::WriteOnly);
}

bool DescriptorWriter::finish() {
    if (failed()) return false;
    const bool written = writeOut(buffer_.constData(), std::size_t(buffer_.size()));
    buffer_.clear();
    return written;
}

QString DescriptorWriter::reason() const {
    return failed() ? qt_error_string(error_) : QString();
}

qint64 DescriptorWriter::readData(char*, qint64) {
    return -1;
}

qint64 DescriptorWriter::writeData(const char* data, qint64 size) {
    if (failed() || size < 0) return -1;
    if (buffer_.size() + size <= kBufferBytes) {
        buffer_.append(data, int(size));
        return size;
    }
    // Too much for the buffer: what it holds first, then these bytes at once.
    if (!finish() || !writeOut(data, std::size_t(size))) return -1;
    return size;
}

bool DescriptorWriter::writeOut(const char* data, std::size_t size) {
    if (descriptor_ < 0) error_ = EBADF;
    return !failed() && descriptor_writer::writeAll(descriptor_, data, size, &error_);
}
