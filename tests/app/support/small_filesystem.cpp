#include "support/small_filesystem.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace test_support {

namespace {

// Writes all of `text` to the file at `path`; false on any failure. Safe
// after fork().
bool writeFile(const char* path, const char* text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const std::size_t length = std::strlen(text);
    const bool written = ::write(fd, text, length) == ssize_t(length);
    ::close(fd);
    return written;
}

// In the helper process: what failed, and errno, go back over `channel`.
[[noreturn]] void failIn(int channel, const char* step) {
    const int code = errno;
    char text[160];
    std::size_t length = 0;
    for (const char* p = step; *p && length < 100; ++p)
        text[length++] = *p;
    text[length++] = ':';
    text[length++] = ' ';
    const char* reason = ::strerrordesc_np(code);
    for (const char* p = reason ? reason : "unknown error"; *p && length < sizeof text; ++p)
        text[length++] = *p;
    (void)::write(channel, text, length);
    ::_exit(1);
}

// One message of a few bytes with room for a descriptor beside them
// (SCM_RIGHTS). It points into itself: it stays where it was made.
struct DescriptorMessage {
    DescriptorMessage(void* bytes, std::size_t size) : data{bytes, size} {
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
    }
    DescriptorMessage(const DescriptorMessage&) = delete;
    DescriptorMessage& operator=(const DescriptorMessage&) = delete;

    iovec data;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
};

// Sends `fd` over `channel` as the only message.
bool sendDescriptor(int channel, int fd) {
    char byte = 'F';
    DescriptorMessage sent(&byte, 1);
    cmsghdr* header = CMSG_FIRSTHDR(&sent.message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof(int));
    return ::sendmsg(channel, &sent.message, 0) == 1;
}

// The descriptor sent over `channel`, or -1 with `why` set to what the helper wrote.
int receiveDescriptor(int channel, QString* why) {
    char text[200] = {};
    DescriptorMessage received(text, sizeof text - 1);
    const ssize_t got = ::recvmsg(channel, &received.message, MSG_CMSG_CLOEXEC);
    cmsghdr* header = got > 0 ? CMSG_FIRSTHDR(&received.message) : nullptr;
    if (header && header->cmsg_type == SCM_RIGHTS) {
        int fd = -1;
        std::memcpy(&fd, CMSG_DATA(header), sizeof(int));
        // Inherited by the programs the test starts, as a host's section is.
        ::fcntl(fd, F_SETFD, 0);
        return fd;
    }
    *why = got > 0 ? QString::fromLocal8Bit(text) : QStringLiteral("the helper answered nothing");
    return -1;
}

} // namespace

int fileOnSmallFilesystem(long long roomBytes, QString* why) {
    QTemporaryDir mountPoint;
    if (!mountPoint.isValid()) {
        *why = QStringLiteral("no temporary folder");
        return -1;
    }
    // Everything the helper needs, made before it starts: after fork() in a
    // program with threads it may only make system calls.
    const QByteArray target = QFile::encodeName(mountPoint.path());
    const QByteArray file = QFile::encodeName(QDir(mountPoint.path()).filePath("section"));
    const QByteArray options = "size=" + QByteArray::number(roomBytes);
    const bool root = ::geteuid() == 0;
    const QByteArray uidMap = "0 " + QByteArray::number(::geteuid()) + " 1";
    const QByteArray gidMap = "0 " + QByteArray::number(::getegid()) + " 1";

    int channel[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, channel) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    const pid_t helper = ::fork();
    if (helper == 0) {
        const int out = channel[1];
        if (::unshare(root ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0)
            failIn(out, "unshare");
        if (!root && (!writeFile("/proc/self/setgroups", "deny") ||
                      !writeFile("/proc/self/uid_map", uidMap.constData()) ||
                      !writeFile("/proc/self/gid_map", gidMap.constData())))
            failIn(out, "user namespace");
        // Nothing mounted here may reach the test's own namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            failIn(out, "private mounts");
        if (::mount("cutout-test", target.constData(), "tmpfs", 0, options.constData()) != 0)
            failIn(out, "mount");
        const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd < 0) failIn(out, "open");
        ::unlink(file.constData());
        if (!sendDescriptor(out, fd)) failIn(out, "send");
        ::_exit(0);
    }
    ::close(channel[1]);
    int fd = -1;
    if (helper < 0)
        *why = QString::fromLocal8Bit(std::strerror(errno));
    else
        fd = receiveDescriptor(channel[0], why);
    ::close(channel[0]);
    if (helper > 0) {
        int status = 0;
        while (::waitpid(helper, &status, 0) < 0 && errno == EINTR) {
        }
    }
    return fd;
}

} // namespace test_support
