/*
 * Supplies the test program's main and the accessors tests use to reach its shared state. main
 * builds one Environment on its stack and points the file-level environment pointer at it. The
 * prompt, URL and path accessors and the ResetBetweenTests listener dereference that pointer, so
 * they work only while RUN_ALL_TESTS runs. Before each test the listener moves QSettings to a new
 * folder and resets prompts, captured URLs and the clock.
 */
#include "support/test_environment.h"
#include "support/sanitizer_defaults.h"

#include "shell/services/clock.h"
#include "shell/services/logger.h"
#include "shell/services/prompt_service.h"
#include "shell/services/shell_functions.h"
#include "support/url_capture.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace test_support {

namespace {

struct Environment {
    QTemporaryDir scratch;
    QString settings;
    int testsStarted = 0;
    std::unique_ptr<Logger> logger;
    ScriptedPromptService prompts;
    std::unique_ptr<UrlCapture> urls;
};

Environment* environment = nullptr;

// Settings (all formats and scopes) in a new folder: nothing stored before
// reaches what runs after.
void useFreshSettings() {
    // Folders are numbered by testsStarted: main's call gets settings/0, the first test
    // settings/1, and so on.
    environment->settings = environment->scratch.filePath(
        QStringLiteral("settings/%1").arg(environment->testsStarted++));
    // Both formats in both scopes point at the same folder, through four setPath calls.
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, environment->settings);
}

// Every test starts with settings of its own, an empty script, no captured
// opens and the system clock.
class ResetBetweenTests : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        useFreshSettings();
        environment->prompts.reset();
        environment->urls->clear();
        resetClock();
    }
};

} // namespace

ScriptedPromptService& prompts() {
    return environment->prompts;
}

QList<QUrl> openedUrls() {
    return environment->urls->urls();
}

QString scratchPath() {
    return environment->scratch.path();
}

QString settingsPath() {
    return environment->settings;
}

QStringList logLines() {
    QStringList lines;
    Logger* logger = Logger::instance();
    // Gives an empty list when no Logger instance exists or its file cannot be opened.
    if (!logger) return lines;
    QFile file(logger->filePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return lines;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    while (!in.atEnd())
        lines << in.readLine();
    return lines;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    return QTest::qWaitFor(condition, timeoutMs);
}

} // namespace test_support

int main(int argc, char** argv) {
    // Test discovery runs the program at build time, with no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Test mode makes QStandardPaths use test-only locations, kept apart from the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(organisationName());
    QCoreApplication::setApplicationName(applicationName());

    // Declared after app, so it is destroyed before the QApplication.
    test_support::Environment environment;
    if (!environment.scratch.isValid()) {
        std::fprintf(stderr, "Cannot make a temporary folder\n");
        return 1;
    }
    // Set before useFreshSettings, which dereferences it.
    test_support::environment = &environment;
    test_support::useFreshSettings();
    environment.logger =
        std::make_unique<Logger>(environment.scratch.filePath(QStringLiteral("logs")));
    environment.urls = std::make_unique<test_support::UrlCapture>();
    setPromptService(&environment.prompts);

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new test_support::ResetBetweenTests);
    const int result = RUN_ALL_TESTS();

    // The service is unhooked and the pointer cleared before environment, which holds prompts,
    // goes out of scope.
    setPromptService(nullptr);
    test_support::environment = nullptr;
    return result;
}
