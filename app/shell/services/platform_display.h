// Whether the window-system platform Qt would open reaches a display someone
// sees. QT_QPA_PLATFORM may name several platforms separated by ";", each
// perhaps with options after ":" ("xcb:option=value"); Qt tries them in
// turn and the first that loads wins. xcb and the wayland platforms do not
// load without their display (DISPLAY, WAYLAND_DISPLAY), and Qt then goes
// on to the next name; any other platform loads, and only eglfs and linuxfb
// have a screen of their own (offscreen, minimal and the like accept windows
// nobody sees).
#ifndef APP_SHELL_SERVICES_PLATFORM_DISPLAY_H
#define APP_SHELL_SERVICES_PLATFORM_DISPLAY_H

#include <QByteArray>

// `platforms` is the value of QT_QPA_PLATFORM; `x11Display` and
// `waylandDisplay` whether DISPLAY and WAYLAND_DISPLAY are set. An empty
// value leaves the choice to Qt: a display exists when either is set.
bool platformsReachDisplay(const QByteArray& platforms, bool x11Display, bool waylandDisplay);

// The same for this process's environment.
bool environmentReachesDisplay();

#endif
