#include "shell/host_section.h"

#include "files/descriptor_reader.h"
#include "files/descriptor_writer.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

namespace host_section {

namespace {

// The block the rewrite reads and writes at a time.
constexpr std::size_t kBlockBytes = std::size_t(1) << 20;

// What a section is: for its texts, and for how it is written.
struct Kind {
    bool known = false;
    bool sharedMemory = false;
    bool hugePages = false;
    bool appending = false;
};

Kind kindOf(int fd) {
    Kind kind;
    struct statfs filesystem;
    if (fd < 0 || ::fstatfs(fd, &filesystem) != 0) return kind;
    kind.known = true;
    kind.sharedMemory = filesystem.f_type == TMPFS_MAGIC;
    kind.hugePages = filesystem.f_type == HUGETLBFS_MAGIC;
    const int flags = ::fcntl(fd, F_GETFL);
    kind.appending = flags >= 0 && (flags & O_APPEND) != 0;
    return kind;
}

// "The result section (shared memory)": the role and, where it can be told,
// the kind.
QString named(int fd, const char* role) {
    const QString section = QStringLiteral("The %1 section").arg(QLatin1String(role));
    const Kind kind = kindOf(fd);
    if (!kind.known) return section;
    QString name = kind.hugePages      ? QStringLiteral("huge-page shared memory")
                   : kind.sharedMemory ? QStringLiteral("shared memory")
                                       : QStringLiteral("file");
    if (kind.appending) name += QStringLiteral(", opened for appending");
    return QStringLiteral("%1 (%2)").arg(section, name);
}

bool fail(QString* error, int fd, const char* role, const QString& why) {
    if (error) *error = QStringLiteral("%1: %2").arg(named(fd, role), why);
    return false;
}

// Why a result section on a descriptor with the status `flags` (F_GETFL)
// cannot take the result; empty when it can. What it holds is read first,
// for the cut-out starts from it, and the result is then written over it:
// the host must have opened it for both.
QString accessRefusal(int flags) {
    const int access = (flags & O_PATH) != 0 ? -1 : flags & O_ACCMODE;
    if (access == O_RDWR) return QString();
    if (access == O_RDONLY)
        return QStringLiteral(
            "it is open only for reading, so the cut-out cannot be written into it");
    if (access == O_WRONLY)
        return QStringLiteral(
            "it is open only for writing, so what it holds, which the cut-out starts "
            "from, cannot be read");
    return QStringLiteral("it is open neither for reading nor for writing");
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
        return fail(error, fd, role,
                    QStringLiteral("descriptor %1: %2")
                        .arg(fd)
                        .arg(qt_error_string(fd < 0 ? EBADF : errno)));
    const std::uint64_t size = status.st_size > 0 ? std::uint64_t(status.st_size) : 0;
    if (size >= bytes) return true;
    if (error)
        *error = QStringLiteral("%1 holds %2 bytes, the image needs %3")
                     .arg(named(fd, role))
                     .arg(qulonglong(size))
                     .arg(qulonglong(bytes));
    return false;
}

bool read(int fd, void* to, std::size_t size, const char* role, QString* error) {
    QString why;
    return descriptor_reader::readAt(fd, 0, to, size, &why) || fail(error, fd, role, why);
}

bool rewrite(int fd, std::uint64_t bytes, const char* role, QString* error) {
    const std::size_t blockBytes = std::size_t(std::min<std::uint64_t>(bytes, kBlockBytes));
    std::unique_ptr<char[]> block(new char[blockBytes]);
    for (std::uint64_t offset = 0; offset < bytes; offset += blockBytes) {
        const std::size_t size = std::size_t(std::min<std::uint64_t>(bytes - offset, blockBytes));
        QString why;
        if (!descriptor_reader::readAt(fd, offset, block.get(), size, &why))
            return fail(error, fd, role, why);
        int code = 0;
        if (!descriptor_writer::writeAllAt(fd, offset, block.get(), size, &code))
            return fail(error, fd, role, qt_error_string(code));
    }
    return true;
}

Writer::~Writer() {
    close();
}

void Writer::close() {
    if (ownDescriptor_) ::close(fd_);
    hostFd_ = fd_ = -1;
    ownDescriptor_ = false;
    pageBytes_ = 0;
}

bool Writer::open(int fd, std::uint64_t bytes, const char* role, QString* error) {
    close();
    hostFd_ = fd;
    role_ = role;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return fail(error, fd, role, qt_error_string(errno));
    // Refused as the host opened it, and never made up for: the system lets
    // /proc/self/fd/N be opened again with any access the section's
    // permissions allow, more than the host gave.
    const QString refusal = accessRefusal(flags);
    if (!refusal.isEmpty()) return fail(error, fd, role, refusal);
    if (bytes > std::uint64_t(std::numeric_limits<off_t>::max()))
        return fail(error, fd, role, qt_error_string(EFBIG));
    const Kind kind = kindOf(fd);
    int target = fd;
    if (kind.appending && !kind.hugePages) {
        // The system puts every write on this descriptor at the section's
        // end: one of our own on the same section, without appending and
        // with exactly the host's access, writes in place. The host's
        // descriptor stays as it was.
        const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
        target = ::open(path.constData(), (flags & O_ACCMODE) | O_CLOEXEC);
        if (target < 0)
            return fail(
                error, fd, role,
                QStringLiteral("it cannot be written in place: %1").arg(qt_error_string(errno)));
        ownDescriptor_ = true;
    }
    fd_ = target;
    int code = 0;
    do {
        code = ::posix_fallocate(target, 0, off_t(bytes));
    } while (code == EINTR);
    bool ready = false;
    if (code != 0 && cannotReserve(code) && !kind.hugePages) {
        ready = rewrite(target, bytes, role, error);
    } else if (code != 0) {
        ready = fail(error, fd, role, qt_error_string(code));
    } else if (kind.hugePages) {
        // Its pages reserved; mapped for writing, the first one tells that
        // the section may be written (not sealed, nor open only to be read).
        struct stat status;
        const std::size_t pageBytes = ::fstat(target, &status) == 0 && status.st_blksize > 0
                                          ? std::size_t(status.st_blksize)
                                          : std::size_t(2) << 20;
        void* page = ::mmap(nullptr, pageBytes, PROT_READ | PROT_WRITE, MAP_SHARED, target, 0);
        if (page == MAP_FAILED) {
            ready = fail(error, fd, role, qt_error_string(errno));
        } else {
            ::munmap(page, pageBytes);
            pageBytes_ = pageBytes;
            ready = true;
        }
    } else {
        // Room is there, which does not say that the section may be written
        // (a host may have sealed it against writing): its first byte,
        // written over itself, tells.
        ready = rewrite(target, 1, role, error);
    }
    if (!ready) close();
    return ready;
}

bool Writer::write(std::uint64_t offset, const void* from, std::size_t size, QString* error) const {
    if (pageBytes_ == 0) {
        int code = 0;
        return descriptor_writer::writeAllAt(fd_, offset, static_cast<const char*>(from), size,
                                             &code) ||
               fail(error, hostFd_, role_, qt_error_string(code));
    }
    // The huge pages the bytes fall on, mapped for the copy: the section
    // is a whole number of them, and holds the bytes (checked by the caller).
    const std::uint64_t start = offset / pageBytes_ * pageBytes_;
    const std::uint64_t end = (offset + size + pageBytes_ - 1) / pageBytes_ * pageBytes_;
    const std::size_t length = std::size_t(end - start);
    void* pages = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, off_t(start));
    if (pages == MAP_FAILED) return fail(error, hostFd_, role_, qt_error_string(errno));
    std::memcpy(static_cast<char*>(pages) + (offset - start), from, size);
    ::munmap(pages, length);
    return true;
}

} // namespace host_section
