/*
 * Builds the environment for a program a test starts, so that every per-user folder points into
 * one temporary home. Before that, it writes the program's settings file into the home, because
 * the returned environment only names folders and creates nothing else. The system environment is
 * the base, so PATH and the sanitizer options stay available to the child process.
 */
#include "program_environment.h"

#include "shell/services/shell_functions.h"

#include <QDir>
#include <QFile>
#include <QSettings>

QProcessEnvironment programEnvironment(const QTemporaryDir& home) {
    const QDir dir(home.path());
    // The INI file sits under config/, which XDG_CONFIG_HOME names below. organisationName() and
    // applicationName() must give the same names the program uses, or the program reads another
    // file.
    QSettings settings(
        dir.filePath(
            QStringLiteral("config/%1/%2.conf").arg(organisationName(), applicationName())),
        QSettings::IniFormat);
    // sync() below writes both values to disk before any program can start and read them.
    settings.setValue(QStringLiteral("UpdateSupressUntil"), 4102444800u);
    settings.setValue(QStringLiteral("NewsSupressUntil"), 4102444800u);
    settings.sync();
    dir.mkpath(QStringLiteral("runtime"));
    // The XDG base directory rules want the runtime folder open to its owner only, and Qt warns
    // when it is not.
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.path());
    const char* const folders[][2] = {{"XDG_CONFIG_HOME", "config"},
                                      {"XDG_CONFIG_DIRS", "machine"},
                                      {"XDG_DATA_HOME", "data"},
                                      {"XDG_CACHE_HOME", "cache"},
                                      {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto& folder : folders)
        environment.insert(QLatin1String(folder[0]), dir.filePath(QLatin1String(folder[1])));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}
