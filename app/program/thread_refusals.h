// Threads the system refuses (its task limit reached, no address space left
// for another stack), as the whole program meets them.
//
// The program's own threads are started by code that copes with a refusal
// (shell/services/thread_start.h, the engine's worker pools). Qt's own are
// not: refused, Qt's X11 event reader leaves the window deaf, the D-Bus and
// network-configuration threads are waited for by the very call that
// started them, and Qt's thread pools wait at the end of the program for
// work that never ran. Each of them is started once, during the start.
//
// Every thread of the process is started through pthread_create, in front
// of which this file stands (the program's own definition takes precedence
// over the C library's for Qt and every other library), so that
// - during the start a refusal ends the program at once, with the reason in
//   the log and the start's exit code, rather than leave it waiting for
//   ever for a thread that never came;
// - afterwards a refusal is only counted, and a run that met one ends
//   without Qt's teardown, which would wait for such a thread.
#ifndef APP_PROGRAM_THREAD_REFUSALS_H
#define APP_PROGRAM_THREAD_REFUSALS_H

namespace thread_refusals {

// Called once, on whichever thread met the refusal, before the program ends.
using StartFailure = void (*)();

// Until startIsOver(), a refused thread calls `failure` and then ends the
// process with `exitCode` (std::_Exit: Qt's teardown would wait for ever).
void endStartOnRefusal(StartFailure failure, int exitCode);
// The start is over: from now on refusals are counted only.
void startIsOver();
// Whether the system has refused any thread since the program began.
bool anyRefused();

} // namespace thread_refusals

#endif
