// The environment of a program a test starts: its settings, logs and caches
// stay in a temporary home, it runs on the offscreen platform, and its update
// and news checks wait until 2100.
#ifndef TESTS_APP_PROGRAM_PROGRAM_ENVIRONMENT_H
#define TESTS_APP_PROGRAM_PROGRAM_ENVIRONMENT_H

#include <QProcessEnvironment>
#include <QTemporaryDir>

QProcessEnvironment programEnvironment(const QTemporaryDir& home);

#endif
