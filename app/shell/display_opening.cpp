#include "shell/display_opening.h"

#include "shell/program_run.h"
#include "shell/services/logger.h"
#include "shell/services/shell_functions.h"

#include <QGuiApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler previousHandler = nullptr;

// A fatal message while the application is created is Qt giving up on the
// window system; anything else is passed on.
void handleOpeningMessage(QtMsgType type, const QMessageLogContext& context,
                          const QString& message) {
    if (type != QtFatalMsg) {
        if (previousHandler) previousHandler(type, context, message);
        return;
    }
    const QString platform = QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM"));
    const QString text =
        QStringLiteral("%1 cannot start: no display could be opened%2. It needs a graphical "
                       "session (see the DISPLAY or WAYLAND_DISPLAY setting).\n")
            .arg(productName(), platform.isEmpty()
                                    ? QString()
                                    : QStringLiteral(" (window system \"%1\")").arg(platform));
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    if (Logger::instance()) logStream() << "No display could be opened: " << message << endLogLine;
    // Not exit(): the application is half made, and its destructors and
    // the static ones must not run over it.
    std::_Exit(ExitFailure);
}

} // namespace

void createApplicationOrExit(const std::function<void()>& createApplication) {
    struct Handler {
        Handler() { previousHandler = qInstallMessageHandler(handleOpeningMessage); }
        ~Handler() {
            qInstallMessageHandler(previousHandler);
            previousHandler = nullptr;
        }
    } handler;
    createApplication();
}
