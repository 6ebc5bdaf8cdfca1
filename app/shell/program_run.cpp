/*
 * Turns the command line into a start mode, and runs one program's steps so that every exception
 * becomes a logged line and an exit code. runProgram calls init, then run, then resultCode, and
 * calls deliverResult only for Apply outside standalone mode. An exception in any stage ends the
 * run there through failedWith, which must be called inside a catch block because it rethrows the
 * exception being handled.
 */
#include "shell/program_run.h"

#include "shell/services/logger.h"

#include <csignal>
#include <cstring>
#include <exception>
#include <new>

ProgramStart programStartOf(int argc, const char* const* argv) {
    ProgramStart start;
    // With no first argument, or a null one, the defaults stand: standalone, no about box.
    if (argc < 2 || !argv || !argv[1]) return start;
    const char* first = argv[1];
    if (argc == 2 && std::strcmp(first, "--about") == 0) {
        start.aboutBox = true;
    } else if (argc == 9 && std::strcmp(first, "--gp") == 0) {
        start.mode = HostBridgeMode;
    } else if (argc == 3 && std::strcmp(first, "--xmlgp") == 0) {
        start.mode = ControlFileMode;
    }
    return start;
}

void ignoreSignalsOfFailedWrites() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

int exitCodeOfCurrentException() noexcept {
    try {
        // Rethrows the exception being handled, so that the catch clauses below sort it by type.
        throw;
    } catch (const std::bad_alloc&) {
        return ExitOutOfMemory;
    } catch (...) {
        return ExitFailure;
    }
}

QString describeCurrentException() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (const QString& text) {
        return text;
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}

namespace {

int failedWith(const char* step) {
    // Taken before the log line is built, so a failure while logging cannot change the code
    // returned.
    const int code = exitCodeOfCurrentException();
    try {
        logStream() << step << " failed: " << describeCurrentException() << " (exit code " << code
                    << ")" << endLogLine;
    } catch (...) {
        // Out of memory even for the log line: the exit code still tells.
    }
    return code;
}

} // namespace

int runProgram(int mode, const ProgramSteps& steps) {
    int loopCode = 0;
    try {
        steps.init();
    } catch (...) {
        return failedWith("Start-up");
    }
    try {
        loopCode = steps.run();
    } catch (...) {
        return failedWith("Run");
    }

    // A step set with no resultCode counts as undecided.
    const int result = steps.resultCode ? steps.resultCode() : ResultUndecided;
    if (mode != StandaloneMode && result == ResultApply) {
        try {
            // A missing deliverResult counts as a failed delivery and exits 12.
            if (!steps.deliverResult || !steps.deliverResult()) {
                logStream() << "The result could not be handed back" << endLogLine;
                return ExitFailure;
            }
        } catch (...) {
            return failedWith("Handing the result back");
        }
    }
    // The event loop's code is dropped here: Discarded exits 1, Apply delivered exits 0, undecided
    // exits 2.
    if (mode == HostBridgeMode) return result == ResultUndecided ? ResultNothingToApply : result;
    return loopCode;
}
