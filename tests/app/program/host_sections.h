// The sections a host hands over, of every kind it may make them: shared
// memory (memfd_create, or a file in /dev/shm), a regular file, and huge-page
// shared memory; and descriptors of them opened again, with the access and
// the appending the host chose, as a host hands one over.
#ifndef TESTS_APP_PROGRAM_HOST_SECTIONS_H
#define TESTS_APP_PROGRAM_HOST_SECTIONS_H

#include <QByteArray>
#include <QString>

#include <memory>

class QTemporaryDir;

namespace host_sections {

enum class Kind { Memfd, FileInDevShm, RegularFile, HugePages };
constexpr Kind kEveryKind[] = {Kind::Memfd, Kind::FileInDevShm, Kind::RegularFile, Kind::HugePages};

// How a test tells the kind ("a file in /dev/shm").
const char* kindName(Kind kind);
// How the program names the kind in its texts ("shared memory").
QString programsName(Kind kind);

// A second descriptor of the section open on `fd`, opened with `flags`, as
// a host hands over one it opened again through /proc/self/fd.
int reopened(int fd, int flags);

// What the section open on `fd` holds, whole.
QByteArray contentsOf(int fd);

// A section of huge-page shared memory (MFD_HUGETLB), a whole number of
// huge pages, holding `bytes` at its start, written through a mapping as a
// host writes one; -1, with `why`, where the machine offers no huge pages.
int hugePageSection(const QByteArray& bytes, bool inherited, QString* why);

// A section of `kind` holding `bytes` at its start (huge pages: a whole
// number of them), open for reading and writing, closed with the test and
// its file removed. A program the test starts is handed a descriptor of it
// opened again (reopen, without O_CLOEXEC).
class KindSection {
public:
    KindSection(Kind kind, const QByteArray& bytes);
    ~KindSection();
    KindSection(const KindSection&) = delete;
    KindSection& operator=(const KindSection&) = delete;

    // -1, with why(), where the machine offers no section of the kind.
    int fd() const { return fd_; }
    const QString& why() const { return why_; }

    int reopen(int flags) const { return reopened(fd_, flags); }
    QByteArray contents() const { return contentsOf(fd_); }

private:
    int fd_ = -1;
    QByteArray path_; // of the file the section is, when it is one
    std::unique_ptr<QTemporaryDir> folder_;
    QString why_;
};

} // namespace host_sections

#endif
