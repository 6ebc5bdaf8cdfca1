#include "host_sections.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace host_sections {

namespace {

bool onSharedMemory(const char* path) {
    struct statfs filesystem;
    return ::statfs(path, &filesystem) == 0 && filesystem.f_type == TMPFS_MAGIC;
}

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::Memfd:
        return "memfd";
    case Kind::FileInDevShm:
        return "a file in /dev/shm";
    case Kind::RegularFile:
        return "a regular file";
    case Kind::HugePages:
        return "huge pages";
    }
    return "";
}

QString programsName(Kind kind) {
    switch (kind) {
    case Kind::Memfd:
    case Kind::FileInDevShm:
        return QStringLiteral("shared memory");
    case Kind::RegularFile:
        return QStringLiteral("file");
    case Kind::HugePages:
        return QStringLiteral("huge-page shared memory");
    }
    return QString();
}

int reopened(int fd, int flags) {
    return ::open(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), flags);
}

QByteArray contentsOf(int fd) {
    struct stat status;
    if (::fstat(fd, &status) != 0) return QByteArray();
    QByteArray bytes(int(status.st_size), '\0');
    EXPECT_EQ(::pread(fd, bytes.data(), std::size_t(bytes.size()), 0), bytes.size());
    return bytes;
}

int hugePageSection(const QByteArray& bytes, bool inherited, QString* why) {
    const int fd = ::memfd_create("host-section",
                                  MFD_HUGETLB | MFD_ALLOW_SEALING | (inherited ? 0 : MFD_CLOEXEC));
    if (fd < 0) {
        *why = QStringLiteral("no huge-page shared memory: %1").arg(systemError());
        return -1;
    }
    struct stat status;
    const std::size_t page =
        ::fstat(fd, &status) == 0 && status.st_blksize > 0 ? std::size_t(status.st_blksize) : 0;
    const std::size_t size =
        page ? std::max<std::size_t>(1, (bytes.size() + page - 1) / page) * page : 0;
    void* pages = MAP_FAILED;
    if (size && ::ftruncate(fd, off_t(size)) == 0)
        pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pages == MAP_FAILED) {
        *why = QStringLiteral("no huge pages to be had: %1").arg(systemError());
        ::close(fd);
        return -1;
    }
    std::memcpy(pages, bytes.constData(), std::size_t(bytes.size()));
    ::munmap(pages, size);
    return fd;
}

KindSection::KindSection(Kind kind, const QByteArray& bytes) {
    switch (kind) {
    case Kind::Memfd:
        fd_ = ::memfd_create("host-section", MFD_CLOEXEC);
        if (fd_ < 0) why_ = QStringLiteral("no memfd: %1").arg(systemError());
        break;
    case Kind::FileInDevShm:
        if (!onSharedMemory("/dev/shm")) {
            why_ = QStringLiteral("/dev/shm is no shared-memory filesystem here");
            break;
        }
        path_ = "/dev/shm/cutout-section-XXXXXX";
        fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
        if (fd_ < 0) {
            why_ = QStringLiteral("no file in /dev/shm: %1").arg(systemError());
            path_.clear();
        }
        break;
    case Kind::RegularFile:
        folder_ = std::make_unique<QTemporaryDir>();
        if (!folder_->isValid() || onSharedMemory(QFile::encodeName(folder_->path()))) {
            why_ = QStringLiteral("no temporary folder outside shared memory");
            break;
        }
        path_ = QFile::encodeName(folder_->filePath(QStringLiteral("section")));
        fd_ = ::open(path_.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            why_ = QStringLiteral("no regular file: %1").arg(systemError());
            path_.clear();
        }
        break;
    case Kind::HugePages:
        fd_ = hugePageSection(bytes, false, &why_);
        return;
    }
    if (fd_ >= 0 &&
        ::pwrite(fd_, bytes.constData(), std::size_t(bytes.size()), 0) != bytes.size()) {
        why_ = QStringLiteral("the section could not be written: %1").arg(systemError());
        ::close(fd_);
        fd_ = -1;
    }
}

KindSection::~KindSection() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.isEmpty()) ::unlink(path_.constData());
}

} // namespace host_sections
