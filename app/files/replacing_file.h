// A file that takes the place of another only once it is complete.
//
// The bytes go to a temporary file beside the target; commit() puts them on
// the disk and renames the temporary file over the target. Until then the
// file that was there stays as it was, whatever fails: a write on a full
// disk, the commit itself, the program ending. Every step that fails keeps
// the system's reason ("No space left on device", "File name too long"),
// which Qt's own save file loses at its commit.
//
// The temporary file's name is the target's, cut short where needed so that
// it always fits the folder's limit of a name: a target whose name is as
// long as the folder allows is saved over as any other. A symbolic link is
// followed, so that the file it points to is replaced, not the link; the
// new file takes the old one's permissions. A signal that ends the program
// while the temporary file exists removes it (files/unfinished_files.h). A target that exists but
// is no regular file (a folder, a device) is refused before anything is written.
#ifndef APP_FILES_REPLACING_FILE_H
#define APP_FILES_REPLACING_FILE_H

#include "files/unfinished_files.h"

#include <QByteArray>
#include <QString>

#include <memory>

class ReplacingFile {
public:
    explicit ReplacingFile(const QString& fileName);
    // Discards the temporary file when it was not committed.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // The name given, which the file is saved under.
    QString fileName() const { return fileName_; }

    // Creates the temporary file, open for writing. False, with
    // errorString() set, when it cannot be had or the target may not be
    // replaced.
    bool open();
    bool isOpen() const { return descriptor_ >= 0; }
    // The temporary file's descriptor while open; -1 otherwise. It stays
    // this object's: commit() or discard() closes it.
    int handle() const { return descriptor_; }

    // Puts what was written on the disk and the file in place of the
    // target. False, with errorString() set and the target as it was, when
    // any step fails; the temporary file is gone either way.
    bool commit();
    // Removes the temporary file; the target stays as it was.
    void discard();

    // Why the last step failed; empty when none did.
    QString errorString() const { return error_; }

private:
    bool fail(int code);
    bool fail(const QString& why);

    QString fileName_;
    QString target_;       // the file replaced: the name, its links followed
    QByteArray temporary_; // the temporary file's path while it exists
    // The temporary file, removed should a signal end the program.
    std::unique_ptr<unfinished_files::Registration> unfinished_;
    int descriptor_ = -1;
    QString error_;
};

#endif
