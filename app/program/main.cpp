// The program's entry: chooses the run from the command line, guards it
// against crashes, runs it and answers the exit code (shell/program_run.h).
#include "files/unfinished_files.h"
#include "program/thread_refusals.h"
#include "shell/about_box.h"
#include "shell/crash_guard.h"
#include "shell/program_run.h"
#include "shell/services/global_thread_pool.h"
#include "shell/services/logger.h"
#include "shell/services/malloc_arenas.h"
#include "shell/zt_app_stand_alone.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace {

// A thread refused during the start: said in the log and on the terminal.
void startFailedForWantOfThreads() {
    const char* const why = "the system would not start the program's threads";
    logStream() << "Start-up failed: " << why << " (exit code " << ExitFailure << ")" << endLogLine;
    std::fprintf(stderr, "cutout: %s\n", why);
}

int runApplication(int& argc, char** argv, int mode) {
    ZtAppStandAlone app(mode);
    // The dump is named after this run's log, which the application object's logger writes.
    if (!crash_guard::install(QFile::encodeName(crashDumpPath()),
                              crash_guard::messageProgramBesideProgram()))
        logStream() << "The crash guard could not be installed" << endLogLine;
    // Before any picture is scaled or converted: a start that no thread can
    // be had for ends here, rather than freeze at the first large picture.
    if (!global_thread_pool::prime()) {
        startFailedForWantOfThreads();
        // Qt's pool would wait for ever, at the end, for the thread it was refused.
        std::_Exit(ExitFailure);
    }

    ProgramSteps steps;
    // Once Qt's own threads are up, the program's own cope with a refusal.
    app.setQtThreadsStarted(thread_refusals::startIsOver);
    steps.init = [&] { app.init(argc, argv); };
    steps.run = [&] { return app.run(); };
    steps.resultCode = [&] { return app.resultCode(); };
    steps.deliverResult = [&] { return app.deliverResult(); };
    const int code = runProgram(mode, steps);
    thread_refusals::startIsOver();
    if (thread_refusals::anyRefused()) {
        // Qt's teardown waits for the threads its pools meant to start, one
        // of which the system may have refused: the run's own objects end,
        // and the program with them.
        app.releaseAllButTheApplication();
        logStream() << "Ending without Qt's teardown: the system refused a thread during the run"
                    << " (exit code " << code << ")" << endLogLine;
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

} // namespace

int main(int argc, char** argv) {
    malloc_arenas::capUnderAddressSpaceLimit();
    // Qt's own threads are started at the start: one refused there ends
    // it, since Qt would wait for it for ever.
    thread_refusals::endStartOnRefusal(startFailedForWantOfThreads, ExitFailure);
    ignoreSignalsOfFailedWrites();
    unfinished_files::removeOnTermination();
    const ProgramStart start = programStartOf(argc, argv);
    try {
        // The about box on its own, without the application object; it makes
        // the Qt application it needs.
        if (start.aboutBox) return showAboutBoxFromCommandLine();
        return runApplication(argc, argv, start.mode);
    } catch (...) {
        return exitCodeOfCurrentException();
    }
}
