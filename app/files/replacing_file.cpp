#include "files/replacing_file.h"

#include "files/regular_file.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Links followed before giving up on a chain (a loop among them).
constexpr int kMaxLinks = 128;
// Names tried for the temporary file before giving up.
constexpr int kMaxTries = 100;
// The temporary file's name ends with a dot and this many random letters.
constexpr int kRandomLetters = 6;
// The limit of a name where the folder does not tell its own.
constexpr long kUsualNameMax = 255;

// The file a name stands for: its symbolic links followed, even to a file
// that does not exist yet.
QString followLinks(const QString& fileName) {
    QFileInfo info(fileName);
    for (int depth = 0; depth < kMaxLinks && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? fileName : info.filePath();
}

// The longest name a file in `folder` may have, in bytes.
long nameMax(const QString& folder) {
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? limit : kUsualNameMax;
}

// `name` cut to at most `bytes`, never inside a character of several bytes.
QByteArray cutToFit(const QByteArray& name, long bytes) {
    if (name.size() <= bytes) return name;
    int cut = int(bytes);
    while (cut > 0 && (uchar(name.at(cut)) & 0xc0) == 0x80)
        --cut;
    return name.left(cut);
}

QByteArray randomLetters() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray text(kRandomLetters, '\0');
    for (char& letter : text)
        letter = letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    return text;
}

} // namespace

ReplacingFile::ReplacingFile(const QString& fileName) : fileName_(fileName) {}

ReplacingFile::~ReplacingFile() {
    discard();
}

bool ReplacingFile::open() {
    if (isOpen()) return fail(QStringLiteral("The file is open already"));
    error_.clear();
    if (fileName_.isEmpty()) return fail(ENOENT);
    target_ = followLinks(fileName_);
    const QByteArray target = QFile::encodeName(target_);

    // What is there may be replaced only when it is a file we may write.
    struct stat status;
    const bool exists = ::stat(target.constData(), &status) == 0;
    if (!exists && errno != ENOENT) return fail(errno);
    const QString refusal = exists ? regular_file::refusal(status.st_mode) : QString();
    if (!refusal.isEmpty()) return fail(refusal);
    if (exists && ::access(target.constData(), W_OK) != 0) return fail(errno);

    const QFileInfo info(target_);
    const QString folder = info.absolutePath();
    const QByteArray name = QFile::encodeName(info.fileName());
    const long limit = nameMax(folder);
    // Refused now rather than once everything was written in vain.
    if (name.size() > limit) return fail(ENAMETOOLONG);
    const QByteArray stem =
        QFile::encodeName(folder) + '/' + cutToFit(name, limit - 1 - kRandomLetters) + '.';

    for (int attempt = 0; attempt < kMaxTries; ++attempt) {
        const QByteArray path = stem + randomLetters();
        // The usual permissions of a new file, less what the user's mask takes.
        descriptor_ =
            ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (descriptor_ >= 0) {
            // Registered once it is ours: a file of that name found there
            // (EEXIST) is somebody else's and must never be removed.
            unfinished_ = std::make_unique<unfinished_files::Registration>(path);
            temporary_ = path;
            // The file replaced keeps its permissions.
            if (exists) (void)::fchmod(descriptor_, status.st_mode & 07777);
            return true;
        }
        if (errno != EEXIST) return fail(errno);
    }
    return fail(EEXIST);
}

bool ReplacingFile::commit() {
    if (!isOpen()) return fail(EBADF);
    // A file system that cannot sync this file has nothing to put on the
    // disk first; any other failure may have lost bytes already written.
    int code = 0;
    if (::fsync(descriptor_) != 0 && errno != EINVAL && errno != ENOTSUP) code = errno;
    if (::close(descriptor_) != 0 && code == 0 && errno != EINTR) code = errno;
    descriptor_ = -1;
    if (code == 0 && ::rename(temporary_.constData(), QFile::encodeName(target_).constData()) != 0)
        code = errno;
    if (code != 0) {
        discard();
        return fail(code);
    }
    temporary_.clear();
    unfinished_.reset();
    return true;
}

void ReplacingFile::discard() {
    if (isOpen()) ::close(descriptor_);
    descriptor_ = -1;
    if (!temporary_.isEmpty()) ::unlink(temporary_.constData());
    temporary_.clear();
    unfinished_.reset();
}

bool ReplacingFile::fail(int code) {
    return fail(qt_error_string(code));
}

bool ReplacingFile::fail(const QString& why) {
    error_ = why;
    return false;
}
