// The program's entry: chooses the run from the command line, guards it
// against crashes, runs it and answers the exit code (shell/program_run.h).
#include "files/unfinished_files.h"
#include "shell/about_box.h"
#include "shell/crash_guard.h"
#include "shell/program_run.h"
#include "shell/services/global_thread_pool.h"
#include "shell/services/logger.h"
#include "shell/zt_app_stand_alone.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace {

int runApplication(int& argc, char** argv, int mode) {
    ZtAppStandAlone app(mode);
    // The dump is named after this run's log, which the application object's logger writes.
    if (!crash_guard::install(QFile::encodeName(crashDumpPath()),
                              crash_guard::messageProgramBesideProgram()))
        logStream() << "The crash guard could not be installed" << endLogLine;
    // Before any picture is scaled or converted: a start that no thread can
    // be had for ends here, rather than freeze at the first large picture.
    if (!global_thread_pool::prime()) {
        const char* const why = "the system would not start the program's threads";
        logStream() << "Start-up failed: " << why << " (exit code " << ExitFailure << ")"
                    << endLogLine;
        std::fprintf(stderr, "cutout: %s\n", why);
        // Qt's pool would wait for ever, at the end, for the thread it was refused.
        std::_Exit(ExitFailure);
    }

    ProgramSteps steps;
    steps.init = [&] { app.init(argc, argv); };
    steps.run = [&] { return app.run(); };
    steps.resultCode = [&] { return app.resultCode(); };
    steps.deliverResult = [&] { return app.deliverResult(); };
    return runProgram(mode, steps);
}

} // namespace

int main(int argc, char** argv) {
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
