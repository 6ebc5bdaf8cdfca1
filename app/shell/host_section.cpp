#include "shell/host_section.h"

#include "files/descriptor_reader.h"
#include "files/descriptor_writer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>

namespace host_section {

namespace {

// The block the rewrite reads and writes at a time.
constexpr std::size_t kBlockBytes = std::size_t(1) << 20;

bool fail(QString* error, const char* role, const QString& why) {
    if (error) *error = QStringLiteral("The %1 section: %2").arg(QLatin1String(role), why);
    return false;
}

// Whether posix_fallocate's answer says that this system cannot reserve space
// for the descriptor at all, rather than that there is no room or no right.
bool cannotReserve(int code) {
    return code == EOPNOTSUPP || code == ENOSYS || code == EINVAL || code == ENODEV;
}

} // namespace

bool holds(int fd, std::uint64_t bytes, const char* role, QString* error) {
    struct stat status;
    if (fd < 0 || ::fstat(fd, &status) != 0)
        return fail(error, role,
                    QStringLiteral("descriptor %1: %2")
                        .arg(fd)
                        .arg(qt_error_string(fd < 0 ? EBADF : errno)));
    const std::uint64_t size = status.st_size > 0 ? std::uint64_t(status.st_size) : 0;
    if (size >= bytes) return true;
    if (error)
        *error = QStringLiteral("The %1 section holds %2 bytes, the image needs %3")
                     .arg(QLatin1String(role))
                     .arg(qulonglong(size))
                     .arg(qulonglong(bytes));
    return false;
}

bool read(int fd, void* to, std::size_t size, const char* role, QString* error) {
    QString why;
    return descriptor_reader::readAt(fd, 0, to, size, &why) || fail(error, role, why);
}

bool write(int fd, std::uint64_t offset, const void* from, std::size_t size, const char* role,
           QString* error) {
    int code = 0;
    return descriptor_writer::writeAllAt(fd, offset, static_cast<const char*>(from), size, &code) ||
           fail(error, role, qt_error_string(code));
}

bool reserve(int fd, std::uint64_t bytes, const char* role, QString* error) {
    if (bytes > std::uint64_t(std::numeric_limits<off_t>::max()))
        return fail(error, role, qt_error_string(EFBIG));
    int code = 0;
    do {
        code = ::posix_fallocate(fd, 0, off_t(bytes));
    } while (code == EINTR);
    if (code != 0 && cannotReserve(code)) return rewrite(fd, bytes, role, error);
    if (code != 0) return fail(error, role, qt_error_string(code));
    // Room is there, which does not say that the section may be written (a
    // host may have sealed it against writing): its first byte, written
    // over itself, tells.
    return rewrite(fd, 1, role, error);
}

bool rewrite(int fd, std::uint64_t bytes, const char* role, QString* error) {
    const std::size_t blockBytes = std::size_t(std::min<std::uint64_t>(bytes, kBlockBytes));
    std::unique_ptr<char[]> block(new char[blockBytes]);
    for (std::uint64_t offset = 0; offset < bytes; offset += blockBytes) {
        const std::size_t size = std::size_t(std::min<std::uint64_t>(bytes - offset, blockBytes));
        QString why;
        if (!descriptor_reader::readAt(fd, offset, block.get(), size, &why))
            return fail(error, role, why);
        if (!write(fd, offset, block.get(), size, role, error)) return false;
    }
    return true;
}

} // namespace host_section
