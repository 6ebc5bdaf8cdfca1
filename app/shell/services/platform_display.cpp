#include "shell/services/platform_display.h"

#include <QList>
#include <QtGlobal>

bool platformsReachDisplay(const QByteArray& platforms, bool x11Display, bool waylandDisplay) {
    if (platforms.isEmpty()) return x11Display || waylandDisplay;
    for (const QByteArray& entry : platforms.split(';')) {
        // Qt reads the name before its options, in lower case.
        const QByteArray name = entry.split(':').first().toLower();
        if (name.isEmpty()) continue;
        if (name == "xcb") {
            if (x11Display) return true;
            continue;
        }
        if (name.startsWith("wayland")) {
            if (waylandDisplay) return true;
            continue;
        }
        // This one loads: the platforms after it are never tried.
        return name == "eglfs" || name == "linuxfb";
    }
    // No platform would load: Qt gives up without a window.
    return false;
}

bool environmentReachesDisplay() {
    return platformsReachDisplay(qgetenv("QT_QPA_PLATFORM"),
                                 !qEnvironmentVariableIsEmpty("DISPLAY"),
                                 !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
}
