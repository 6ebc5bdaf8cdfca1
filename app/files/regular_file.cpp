/*
 * Opens a path for reading only when it names a regular file, without hanging on a pipe or
 * touching a device. check() stats the path before anything is opened; openDescriptor() then opens
 * it non-blocking, checks the opened descriptor again with fstat, and restores blocking reads.
 * File wraps that descriptor. Each failure is returned as text through an optional error pointer.
 */
#include "files/regular_file.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace regular_file {

namespace {

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// Always returns false, so callers can write `return fail(...)`; the text is stored only when a
// pointer is given.
bool fail(QString* error, const QString& why) {
    if (error) *error = why;
    return false;
}

} // namespace

QString refusal(mode_t mode) {
    if (S_ISREG(mode)) return QString();
    if (S_ISDIR(mode)) return QStringLiteral("it is a folder, not a file");
    if (S_ISFIFO(mode)) return QStringLiteral("it is a named pipe, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("it is a device, not a file");
    if (S_ISSOCK(mode)) return QStringLiteral("it is a socket, not a file");
    return QStringLiteral("it is not a regular file");
}

bool check(const QString& path, QString* error) {
    // An empty path gets the system's text for ENOENT.
    if (path.isEmpty()) return fail(error, systemError(ENOENT));
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return fail(error, systemError(errno));
    const QString why = refusal(status.st_mode);
    // True for a regular file; otherwise fail() records why and the result is false.
    return why.isEmpty() || fail(error, why);
}

int openDescriptor(const QString& path, QString* error) {
    // Found without opening first: opening a device may itself do something.
    if (!check(path, error)) return -1;
    // Without O_NONBLOCK, opening a pipe put in the file's place since the
    // check would wait for a writer.
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        fail(error, systemError(errno));
        return -1;
    }
    // The descriptor is checked again because the path may name something else since check() ran.
    struct stat status;
    QString why;
    if (::fstat(descriptor, &status) != 0)
        why = systemError(errno);
    else
        why = refusal(status.st_mode);
    if (why.isEmpty()) {
        // A regular file: reads as any other descriptor's.
        const int flags = ::fcntl(descriptor, F_GETFL);
        if (flags == -1 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == -1)
            why = systemError(errno);
    }
    // On any refusal the descriptor is closed here, so the caller never holds one.
    if (!why.isEmpty()) {
        ::close(descriptor);
        fail(error, why);
        return -1;
    }
    return descriptor;
}

File::File(const QString& path) : QFile(path), path_(path) {}

bool File::openForReading(QString* error) {
    const int descriptor = openDescriptor(path_, error);
    if (descriptor < 0) return false;
    // Once the open succeeds, QFile owns the descriptor through AutoCloseHandle; when it fails,
    // the descriptor is closed here.
    if (!open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return fail(error, errorString());
    }
    return true;
}

} // namespace regular_file
