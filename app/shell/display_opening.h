// Opening the display when the Qt application is created. Where none can be
// opened (no DISPLAY, a display server that refuses the connection, a
// window-system plugin that will not load) Qt gives up with a fatal message
// and aborts, and the crash guard would take that for a crash: the crash's
// exit code, a dump, and a problem report offered at the next start for
// what is only a missing display.
#ifndef APP_SHELL_DISPLAY_OPENING_H
#define APP_SHELL_DISPLAY_OPENING_H

#include <functional>

// Runs `createApplication`, which creates the Qt application. When Qt gives
// up inside it, says plainly on standard error (and in the log) that no
// display could be opened and ends the process at once with ExitFailure
// (shell/program_run.h), before the abort: no dump is written. Qt's other
// messages meanwhile go where they went before.
void createApplicationOrExit(const std::function<void()>& createApplication);

#endif
