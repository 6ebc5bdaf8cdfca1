// Files being written that are not the user's yet: the temporary file a
// save writes before it takes the place of the file it replaces.
//
// A signal that ends the program (SIGTERM from a logout or a kill, SIGHUP
// from a terminal that closed, SIGINT from Ctrl+C) may come in the middle of
// a save. The program then ends at once, as it should, and the file the save
// was to replace stays as it was; but its temporary file, as large as the
// output, would stay beside it for good. The handlers installed here remove
// every file registered at that moment, with nothing but async-signal-safe
// calls, and the program then ends as the signal would have ended it.
#ifndef APP_FILES_UNFINISHED_FILES_H
#define APP_FILES_UNFINISHED_FILES_H

#include <QByteArray>

namespace unfinished_files {

// Installs the handlers for SIGTERM, SIGHUP and SIGINT; a signal ignored
// when the program started (SIGHUP under nohup) stays ignored. Called first
// thing in main.
void removeOnTermination();

// Removes every file registered now. Async-signal-safe: for a handler of a
// signal that ends the program (the crash guard's too). Another thread may
// free a registration and make another meanwhile: only a path read whole
// while it stayed registered is removed, never part of one and part of
// another.
void removeAll();

// Registers the file at `path` (encoded for the system) as unfinished while
// it lives. Only a few are written at once: beyond them, or with a path
// longer than any the system opens, a file is not registered.
class Registration {
public:
    explicit Registration(const QByteArray& path);
    ~Registration();
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    int slot_ = -1;
};

} // namespace unfinished_files

#endif
