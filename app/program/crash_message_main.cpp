// The message a crashed program leaves its user. The crash guard starts this
// small program and waits for it, because a process that has just faulted
// must not touch its own windows again.
#include "shell/services/shell_functions.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <cstdio>

namespace {

// Whether a window would reach a screen someone sees. Without one the
// message goes to standard error only: the offscreen and minimal platforms
// accept a window that nobody can answer, so the message would wait for
// ever, and a window system without its display aborts.
bool haveDisplay() {
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    // The platform's name, without its options ("xcb:option=value").
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM").split(':').first();
    if (platform.isEmpty()) return x11 || wayland;
    if (platform == "xcb") return x11;
    if (platform.startsWith("wayland")) return wayland;
    // Screens of their own, without a display server.
    return platform == "eglfs" || platform == "linuxfb";
}

} // namespace

int main(int argc, char** argv) {
    const QString title = makerName() + QLatin1Char(' ') + productName();
    const QString text =
        QStringLiteral("Sorry - %1 has encountered a problem and is exiting.\n").arg(productName());
    std::fprintf(stderr, "%s", text.toLocal8Bit().constData());
    if (!haveDisplay()) return 0;

    QApplication application(argc, argv);
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box.exec();
    return 0;
}
