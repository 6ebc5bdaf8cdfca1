/*
 * Keeps one process-wide logger that writes timestamped lines to a per-run file in an owner-only
 * folder, or to memory when no file can be had. A LogLine gathers text in its own string and hands
 * it to writeStamped when it ends, and the Qt message handler feeds warnings through
 * dispatchMessage. Every write and the current-logger pointer go under one recursive mutex. Each
 * Logger constructed becomes the current one, and its destructor restores the one before it.
 */
#include "shell/services/logger.h"

#include "shell/services/clock.h"
#include "shell/services/log_pruning.h"
#include "shell/services/shell_functions.h"

#include <QFile>
#include <QStandardPaths>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <mutex>

namespace {

// Guards the current-logger pointer and every write. Recursive because a
// write may make Qt emit a warning, which comes back through the handler.
std::recursive_mutex& logMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

// Set only by the Logger constructor and destructor. Read under the mutex by writers, and read
// atomically by instance().
std::atomic<Logger*> currentLogger{nullptr};

Logger* ensureLogger() {
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    Logger* logger = currentLogger.load();
    // Created on first use and kept for the rest of the run.
    return logger ? logger : new Logger();
}

const QFile::Permissions kOwnerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
const QFile::Permissions kOwnerOnlyFile =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;

const char* const kNullDevice = "/dev/null";

// A stream whose write failed once (a full disk) ignores every later write;
// the line that failed is lost, but the log goes on once there is room again.
void readyToWrite(QTextStream& stream) {
    // Without the reset, one failed write leaves the stream's status set and every later line is
    // dropped.
    if (stream.status() != QTextStream::Ok) stream.resetStatus();
}

} // namespace

// ---------------------------------------------------------------------------
// LogLine
// ---------------------------------------------------------------------------
LogLine::LogLine() : stream_(&text_, QIODevice::WriteOnly) {
    // Makes sure a logger exists before the line can end. The stamp is taken now, so the line
    // carries the time it began, not the time it was written.
    ensureLogger();
    stamp_ = logTimestamp();
}

LogLine::~LogLine() {
    end();
}

void LogLine::end() {
    // endLogLine and then the destructor both call this, and the line must be written once.
    if (ended_) return;
    ended_ = true;
    // Moves what the stream holds into text_ before it is read.
    stream_.flush();
    Logger::writeStamped(stamp_ + text_);
}

LogLine logStream() {
    return LogLine();
}

LogLine& endLogLine(LogLine& line) {
    line.end();
    return line;
}

QString logTimestamp() {
    // Local-time conversion reaches the C library's time-zone state; lines
    // from several threads take their turns.
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    return clockNow().toString(QStringLiteral("hh:mm:ss.zzz "));
}

// ---------------------------------------------------------------------------
// Logger
// ---------------------------------------------------------------------------
Logger::Logger(const QString& folder) {
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    // The logger it replaces is kept, so that loggers nest and the destructor can put the earlier
    // one back.
    previous_ = currentLogger.exchange(this);

    startTime_ = clockNow();
    const QString folderPath = folder.isEmpty() ? defaultLogFolder() : folder;
    folder_ = QDir(folderPath);
    // The start time to the millisecond, inside the folder; ".txt" gives the log and ".dmp" the
    // crash dump.
    baseName_ =
        folder_.absoluteFilePath(startTime_.toString(QStringLiteral("yyyy.MM.dd_hh.mm.ss.zzz")));

    // An empty folder path comes from defaultLogFolder when the system names no data location.
    if (folderPath.isEmpty() || !QDir().mkpath(folder_.absolutePath())) {
        errorText_ = QStringLiteral("Failed to mkdir %1").arg(folderPath);
    } else {
        // Logs may hold file names and paths: only their owner reads them.
        QFile::setPermissions(folder_.absolutePath(), kOwnerOnlyFolder);
        pruneOldLogs(folder_, startTime_);
        const QString path = baseName_ + QStringLiteral(".txt");
        file_ = openLogFile(path);
        if (file_) {
            // Skipped when openLogFile fell back to the null device, whose permissions must not
            // change.
            if (file_->fileName() == path) QFile::setPermissions(path, kOwnerOnlyFile);
            stream_.setCodec("UTF-8");
            stream_.setDevice(file_);
            // The file's first line is its own path.
            writeLine(file_->fileName());
        } else {
            errorText_ = QStringLiteral("Failed to open file %1").arg(path);
        }
    }

    // With no file, lines go to a string that starts with the reason, and memoryText returns it.
    if (!errorText_.isEmpty()) {
        memory_ = new QString(errorText_);
        stream_.setString(memory_, QIODevice::ReadWrite | QIODevice::Append);
        qWarning("%s", qUtf8Printable(QStringLiteral("Could not establish logger: ") + errorText_));
    }
}

Logger::~Logger() {
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    if (handlerInstalled_) qInstallMessageHandler(previousHandler_);
    Logger* self = this;
    // Hands back to the previous logger only while this one is still current; a later logger that
    // replaced it stays.
    currentLogger.compare_exchange_strong(self, previous_);

    stream_.flush();
    // The stream is detached before its device and string are deleted, so it never points at freed
    // objects.
    stream_.setDevice(nullptr);
    delete file_;
    stream_.setString(nullptr);
    delete memory_;
}

Logger* Logger::instance() {
    return currentLogger.load();
}

void Logger::writeLine(const QString& text) {
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    readyToWrite(stream_);
    stream_ << logTimestamp() << text << '\n';
    stream_.flush();
}

void Logger::writeStamped(const QString& stampedText) {
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    // Static: the line goes to whichever logger is current, and one is created if none is.
    Logger* logger = ensureLogger();
    readyToWrite(logger->stream_);
    logger->stream_ << stampedText << '\n';
    logger->stream_.flush();
}

void Logger::dispatchMessage(QtMsgType type, const QString& text) {
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    // std::endl flushes standard error at once.
    if (standardErrorRouting_.value(type, false)) std::cerr << text.toStdString() << std::endl;
    if (fileRouting_.value(type, false)) writeLine(text);
    // Aborts after the line is written and flushed, so the log keeps the reason for the fatal
    // message.
    if (type == QtFatalMsg) std::abort();
}

void Logger::setRouting(QtMsgType type, bool toStandardError, bool toFile) {
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    standardErrorRouting_[type] = toStandardError;
    fileRouting_[type] = toFile;
}

void Logger::installMessageHandler() {
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    // Defaults: debug and info messages are dropped; warnings, critical and fatal messages go to
    // the file only.
    setRouting(QtDebugMsg, false, false);
    setRouting(QtInfoMsg, false, false);
    setRouting(QtWarningMsg, false, true);
    setRouting(QtCriticalMsg, false, true);
    setRouting(QtFatalMsg, false, true);
    // A second call resets the routing but does not install the handler again, which would make
    // previousHandler_ this handler itself.
    if (handlerInstalled_) return;
    previousHandler_ = qInstallMessageHandler(logMessageHandler);
    handlerInstalled_ = true;
}

QString Logger::filePath() const {
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    return file_ ? file_->fileName() : QString();
}

QString Logger::memoryText() const {
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    if (!memory_) return QString();
    stream_.flush();
    return *memory_;
}

// ---------------------------------------------------------------------------
// Free functions
// ---------------------------------------------------------------------------
void logMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    // With no current logger the message is dropped.
    if (Logger* logger = currentLogger.load()) logger->dispatchMessage(type, message);
}

QString defaultLogFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) return QString();
    return data + QLatin1Char('/') + organisationName() + QLatin1Char('/') + applicationName() +
           QStringLiteral("/logs");
}

QDir logFolder() {
    return ensureLogger()->folder();
}

QDateTime sessionStartTime() {
    return ensureLogger()->startTime();
}

QString sessionLogBaseName() {
    return ensureLogger()->baseName();
}

QString crashDumpPath() {
    return sessionLogBaseName() + QStringLiteral(".dmp");
}

QFile* openLogFile(const QString& path) {
    auto* file = new QFile(path);
    if (file->open(QIODevice::Append | QIODevice::Text)) return file;
    // Appending would seek, which the null device refuses with a warning.
    file->setFileName(QString::fromLatin1(kNullDevice));
    // When the log file cannot be opened, lines go to the null device, so writing still succeeds
    // and the stream stays usable.
    if (file->open(QIODevice::WriteOnly | QIODevice::Text)) return file;
    delete file;
    return nullptr;
}
