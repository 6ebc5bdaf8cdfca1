// Only regular files are read as pictures, projects or control files.
//
// A named pipe given where a file is expected would leave the thread that
// opens it waiting for a writer that never comes: the window would freeze
// with no word. A device could be read without end, and opening one may
// itself do something (a terminal, a tape). A folder has nothing to read.
// Each is refused before it is opened, told to the user as a file that
// cannot be opened is; and the open itself does not wait on a pipe put in
// the file's place after the check.
#ifndef APP_FILES_REGULAR_FILE_H
#define APP_FILES_REGULAR_FILE_H

#include <QFile>
#include <QString>

#include <sys/types.h>

namespace regular_file {

// Why a file of `mode` (a stat's st_mode) is not taken for a file: what it
// is instead ("it is a named pipe, not a file"); empty for a regular file.
QString refusal(mode_t mode);

// Whether `path` names a regular file (symbolic links followed), found
// without opening it. When it does not, `error` (when given) says why, as a
// failed open would: the system's text, or what the path is instead.
bool check(const QString& path, QString* error = nullptr);

// Opens `path` read-only when check() finds a regular file, without waiting
// on a pipe put in its place since, and keeps the descriptor only when it is
// still a regular file; -1 otherwise, with `error` set. The descriptor is the
// caller's; it is closed on exec and reads block as usual.
int openDescriptor(const QString& path, QString* error = nullptr);

// A file read only when it is a regular file. Opened over a descriptor, a
// QFile forgets its name; this one keeps answering with it, so that Qt's
// image readers still go by its suffix as with a file opened by name.
class File : public QFile {
public:
    explicit File(const QString& path);

    // Opens the file read-only through openDescriptor. False, with `error`
    // set, when it is no regular file or cannot be opened.
    bool openForReading(QString* error = nullptr);

    QString fileName() const override { return path_; }

private:
    QString path_;
};

} // namespace regular_file

#endif
