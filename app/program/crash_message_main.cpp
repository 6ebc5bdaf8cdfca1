// The message a crashed program leaves its user. The crash guard starts this
// small program and waits for it, because a process that has just faulted
// must not touch its own windows again.
#include "shell/services/platform_display.h"
#include "shell/services/shell_functions.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    const QString title = makerName() + QLatin1Char(' ') + productName();
    const QString text =
        QStringLiteral("Sorry - %1 has encountered a problem and is exiting.\n").arg(productName());
    std::fprintf(stderr, "%s", text.toLocal8Bit().constData());
    // Only a window on a screen someone sees: the offscreen and minimal
    // platforms accept a window nobody can answer, so the message would wait
    // for ever, and a window system without its display aborts.
    if (!environmentReachesDisplay()) return 0;

    QApplication application(argc, argv);
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box.exec();
    return 0;
}
