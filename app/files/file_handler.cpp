#include "files/file_handler.h"

#include "engine_bridge/vardek_command.h"
#include "engine_bridge/vardek_thread.h"
#include "engine_bridge/vk_cmd_begin_session.h"
#include "engine_bridge/vk_cmd_init.h"
#include "files/descriptor_writer.h"
#include "files/main_window_hooks.h"
#include "files/named_image.h"
#include "files/project_file.h"
#include "files/project_io.h"
#include "files/regular_file.h"
#include "files/replacing_file.h"
#include "files/zt_source_image.h"
#include "model/gm_model.h"
#include "model/gm_session.h"
#include "model/gm_status_array.h"
#include "model/view_hooks.h"
#include "shell/services/logger.h"
#include "shell/services/prompt_service.h"
#include "shell/services/shell_functions.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSettings>

#include <memory>

namespace {

FileHandler* theHandler = nullptr;

// How long the file handler's status texts stay.
constexpr int kStatusMs = 2000;
constexpr int kMaxRecent = 5;

const char* const kGroup = "FileHandling";
const char* const kRecentFilesKey = "RecentFiles";
const char* const kRecentProjectsKey = "RecentProjects";
const char* const kLastImageDirKey = "LastImageDir";

QString translate(const char* text, const char* disambiguation = nullptr) {
    return QCoreApplication::translate("FileHandler", text, disambiguation);
}

QString unsavedChangesTitle() {
    return translate("Unsaved changes", "[all]");
}

void warn(const QString& title, const QString& text) {
    promptService()->message(dialogParent(), PromptService::Kind::Warning, title, text,
                             PromptService::Ok);
}

QString fileNameOf(const QString& path) {
    return QFileInfo(path).fileName();
}

int changeCount() {
    VardekThread* thread = VardekThread::instance();
    return thread ? thread->changeCount() : 0;
}

bool isEngineStart(VardekCommand* command) {
    return qobject_cast<VkCmdInit*>(command) || qobject_cast<VkCmdBeginSession*>(command);
}

// Whether the engine thread is closed while it drains (a session reopening,
// the window closing): it would refuse the commands that end the old
// document and start a new one.
bool engineClosed() {
    VardekThread* thread = VardekThread::instance();
    return thread && !thread->isOpen();
}

// Whether a new image must wait: the engine is being started for the
// previous one (its init or begin-session command runs or waits), or the
// engine thread is closed.
bool mustWaitForEngine() {
    VardekThread* thread = VardekThread::instance();
    if (!thread) return false;
    if (!thread->isOpen() || isEngineStart(thread->currentCommand())) return true;
    for (VardekCommand* command : thread->queuedCommands())
        if (isEngineStart(command)) return true;
    return false;
}

// Whether the document may be written now; otherwise tells the user why.
// While the engine thread works it may be writing the statuses or the
// cut-out, and a document without a status image (its session still
// opening) would make a project that cannot be loaded.
bool readyToWrite() {
    VardekThread* thread = VardekThread::instance();
    if (thread && thread->isWaitingForThread() && thread->currentCommand()) {
        // What waits is part of the document (its marks, a patch, its
        // session): a file written now would hold less than the work.
        QString waiting = thread->currentCommand()->description();
        while (waiting.endsWith(QLatin1Char('.')))
            waiting.chop(1);
        warn(productName(),
             translate("Nothing was saved: the system would not start the thread that %1 needs "
                       "for \"%2\".\n\nYour work is still here. Close some programs; %1 tries "
                       "again by itself. Then save again.",
                       "[zt3]%1 - product name, %2 - command description")
                 .arg(productName(), waiting));
        return false;
    }
    if (thread && (thread->isBusy() || thread->queuedCount() > 0)) {
        warn(productName(), translate("%1 is still working on the image.\n\nPlease save again "
                                      "when it has finished.",
                                      "[zt3]")
                                .arg(productName()));
        return false;
    }
    if (GmModel::instance()->statusArray()->statusImage().isNull()) {
        warn(productName(),
             translate("The image is not ready to be saved yet.\n\nPlease save again when %1 "
                       "has prepared it.",
                       "[zt3]")
                 .arg(productName()));
        return false;
    }
    return true;
}

// The extension of a save dialog's filter: that of the first pattern in its
// parentheses ("Tagged Image File Format (*.tif *.tiff)" gives ".tif").
QString filterExtension(const QString& filter) {
    const int open = filter.lastIndexOf(QLatin1Char('('));
    const int close = filter.indexOf(QLatin1Char(')'), open + 1);
    if (open < 0 || close < 0) return QString();
    const QString first = filter.mid(open + 1, close - open - 1)
                              .section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    const int dot = first.indexOf(QLatin1Char('.'));
    return dot < 0 || dot == first.size() - 1 ? QString() : first.mid(dot);
}

// The file format a name asks for by its suffix (letter case ignored); 0
// for any other suffix.
int exportTypeOfSuffix(const QString& suffix) {
    const QString lower = suffix.toLower();
    if (lower == QLatin1String("png")) return FileHandler::PngExport;
    if (lower == QLatin1String("tif") || lower == QLatin1String("tiff"))
        return FileHandler::TiffExport;
    return 0;
}

// `name` with `extension` (".png") added; a name that ends in a dot ("cut.")
// does not get a second one.
QString withExtension(QString name, const QString& extension) {
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name + extension;
}

// Whether a save may write `name`. The save dialog asks before replacing the
// file the user chose (`chosen`), but not one whose name the program made of
// it by adding or replacing an extension: when such a file is there, the
// user is asked now, and a No writes nothing.
bool mayWrite(const QString& name, const QString& chosen, const QString& title) {
    if (name == chosen) return true;
    const QFileInfo file(name);
    if (!file.exists() && !file.isSymLink()) return true;
    return promptService()->message(
               dialogParent(), PromptService::Kind::Warning, title,
               translate("%1 already exists.\nDo you want to replace it?").arg(file.fileName()),
               PromptService::Yes | PromptService::No, PromptService::No) == PromptService::Yes;
}

// A failure's message with the reason for it, when there is one, below.
QString withReason(const QString& message, const QString& reason) {
    return reason.isEmpty() ? message : message + QStringLiteral("\n\n") + reason;
}

// Writes `image` to `path` in `format` through a temporary file that
// replaces `path` only when it is complete. On failure `reason` says why:
// the system's reason when it refused the file, else the image writer's.
bool writeImage(const QImage& image, const QString& path, const char* format, QString* reason) {
    return descriptor_writer::writeFile(
        path,
        [&](QIODevice& out, QString* why) {
            QImageWriter writer(&out, format);
            if (writer.write(image)) return true;
            *why = writer.errorString();
            return false;
        },
        reason);
}

// Every file pattern the image library reads, joined by blanks.
QString readablePatterns() {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return patterns.join(QLatin1Char(' '));
}

QString projectFilter() {
    return QStringLiteral("%1 (*.%2)").arg(project_file::description(), project_file::extension());
}

// "Cutout", added to a source image's name for the default name of its cut-out.
QString cutoutSuffix() {
    return translate("Cutout",
                     "[zt3]String added to the original filename to construct the default name "
                     "of the output file");
}

// The wait cursor while an image is read.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

FileHandler::FileHandler(QObject* parent) : QObject(parent) {
    theHandler = this;
    connect(GmModel::instance(), &GmModel::tellImageChanged, this, &FileHandler::imageChangedSlot);
    QSettings settings;
    settings.beginGroup(QLatin1String(kGroup));
    recentFiles_ = settings.value(QLatin1String(kRecentFilesKey)).toStringList();
    recentProjects_ = settings.value(QLatin1String(kRecentProjectsKey)).toStringList();
}

FileHandler::~FileHandler() {
    if (theHandler == this) theHandler = nullptr;
}

FileHandler* FileHandler::instance() {
    return theHandler;
}

// ----- Opening images -----

QString FileHandler::askImageFilename(QWidget* parent) {
    const QString images = tr("Images (%1)", "[all]A description of the type of file we can load")
                               .arg(readablePatterns());
    QString selected = images;
    const QString name =
        promptService()->openFileName(parent, tr("Open", "[all]"), lastImageDir(),
                                      images + tr(";;All files (*)", "[all]"), &selected);
    if (!name.isEmpty()) setLastImageDir(QFileInfo(name).absolutePath());
    return name;
}

QString FileHandler::askImageFilename() {
    return askImageFilename(dialogParent());
}

void FileHandler::openChosenImage(const QString& patterns) {
    const QString images = tr("Images (%1)", "[all]").arg(patterns);
    QString selected = images;
    const QString name =
        promptService()->openFileName(dialogParent(), tr("Open", "[all]"), lastImageDir(),
                                      images + tr(";;All files (*)", "[all]"), &selected);
    if (!name.isEmpty()) loadImage(name);
}

void FileHandler::fileOpenSlot() {
    // An image chosen now would be refused: neither ask nor offer the dialog.
    if (mustWaitForEngine()) return;
    if (!confirmDiscardChanges(unsavedChangesTitle())) return;
    // The TIFF reader is the program's own, not one of the library's formats.
    openChosenImage(readablePatterns() + QStringLiteral(" *.tif *.tiff"));
}

void FileHandler::cutoutNewSlot() {
    fileOpenSlot();
}

void FileHandler::cutoutRecentSlot(const QString& name) {
    if (mustWaitForEngine()) return;
    if (!confirmDiscardChanges(unsavedChangesTitle())) return;
    if (!name.isEmpty()) loadImage(name);
}

void FileHandler::loadFile(const QString& name) {
    if (QFileInfo(name).suffix() == project_file::extension()) {
        if (engineClosed()) return;
        if (!confirmDiscardChanges(unsavedChangesTitle())) return;
        loadProject(name);
        return;
    }
    // A host's or a control file's document takes no other image; asking
    // would only record an answer (the result code) for nothing.
    if (runMode() != StandaloneMode || mustWaitForEngine()) return;
    if (!confirmDiscardChanges(unsavedChangesTitle())) return;
    loadImage(name);
}

bool FileHandler::loadImage(const QString& name) {
    // Reading the file would be in vain.
    if (mustWaitForEngine()) return false;
    WaitCursor waiting;
    auto image = std::make_unique<ZtSourceImage>(name);
    if (!image->isValid() || !openSourceImage(image.get(), nullptr)) return false;
    image.release(); // the model's now
    return true;
}

bool FileHandler::loadImage(const NamedImage& named, LoseWorkCheck check) {
    if (mustWaitForEngine()) return false;
    if (check != AlreadyAsked && !confirmDiscardChanges(unsavedChangesTitle())) return false;
    auto image = std::make_unique<ZtSourceImage>(named);
    if (!image->isValid() || !openSourceImage(image.get(), nullptr)) return false;
    image.release(); // the model's now
    return true;
}

bool FileHandler::loadImage(const NamedImage& image) {
    return loadImage(image, AskFirst);
}

bool FileHandler::openSourceImage(ZtSourceImage* source, ZtSourceImage* working) {
    // A refused image changes nothing, not even the recent files.
    if (!source || mustWaitForEngine()) return false;
    addRecentFile(source->filename());
    return useSourceImage(source, working);
}

bool FileHandler::useSourceImage(ZtSourceImage* source, ZtSourceImage* working) {
    if (mustWaitForEngine()) return false;
    const QFileInfo file(source->filename());
    // A dropped image has a name but no folder of its own.
    if (file.exists()) setLastImageDir(file.absolutePath());
    showStatusMessage(source->filename(), kStatusMs);
    projectPath_.clear();
    awaitingLoadedSession_ = false;

    GmModel* model = GmModel::instance();
    model->closeImage();
    raiseMainWindow();
    if (!model->setImages(GmSession::SettingsForNewImage, GmModel::OpenedFromImage, source,
                          working))
        return false;
    showViewTab(WorkspaceTabRequest);
    return true;
}

void FileHandler::imageChangedSlot(const ZtSourceImage* image) {
    exportPath_.clear();
    // A loaded project's engine start, session and patches are submitted
    // once the engine thread has drained, often after loadProject returned;
    // the model announces the image when they all are. Only then is the
    // change count that of the project as loaded.
    if (image && awaitingLoadedSession_) {
        awaitingLoadedSession_ = false;
        projectSavedAt_ = changeCount();
    }
}

// ----- Closing -----

void FileHandler::fileCloseSlot() {
    if (!confirmDiscardChanges(unsavedChangesTitle())) return;
    projectPath_.clear();
    awaitingLoadedSession_ = false;
    GmModel::instance()->closeImage();
}

void FileHandler::cutoutDiscardSlot() {
    fileCloseSlot();
}

// ----- Exporting -----

bool FileHandler::fileSaveSlot() {
    if (!GmModel::instance()->workingImage()) return false;
    if (exportPath_.isEmpty()) return fileSaveAsSlot();
    const bool saved = exportTo(exportPath_, exportType_);
    if (saved) cutoutSavedAt_ = changeCount();
    return saved;
}

bool FileHandler::fileSaveAsSlot() {
    GmModel* model = GmModel::instance();
    if (!model->workingImage()) return false;
    const QFileInfo source(model->sourceImage() ? model->sourceImage()->filename() : QString());
    // A dropped image's name has no folder: its cut-out goes where images were last opened.
    const QString folder = source.isAbsolute() ? source.absolutePath() : lastImageDir();
    return saveAs(QStringLiteral("%1/%2%3").arg(folder, source.completeBaseName(), cutoutSuffix()));
}

bool FileHandler::saveAs(const QString& defaultName) {
    // Say so before the user chooses a name in vain.
    if (!readyToWrite()) return false;
    const QString png =
        QStringLiteral("%1 %2").arg(QStringLiteral("Portable Network Graphics"), "(*.png)");
    const QString tiff =
        QStringLiteral("%1 (*.tif *.tiff)").arg(QStringLiteral("Tagged Image File Format"));
    const QString caption = tr("Save As", "[zt3]");
    QString filter;
    const QString chosenName = promptService()->saveFileName(
        dialogParent(), caption, exportPath_.isEmpty() ? defaultName : exportPath_,
        png + QStringLiteral(";;") + tiff, &filter);
    if (chosenName.isEmpty()) return false;
    QString name = chosenName;
    QString extension = filterExtension(filter);
    if (extension.isEmpty()) extension = QStringLiteral(".png");

    // A name ending in .png, .tif or .tiff is written in that format,
    // whatever the filter; any other name in the filter's.
    const QFileInfo chosen(name);
    const QString suffix = chosen.suffix();
    const int typeByName = exportTypeOfSuffix(suffix);
    const int typeByFilter =
        exportTypeOfSuffix(extension.mid(1)) == TiffExport ? TiffExport : PngExport;
    const int exportType = typeByName != 0 ? typeByName : typeByFilter;
    if (suffix.isEmpty()) {
        name = withExtension(name, extension);
    } else if (typeByName == 0) {
        // The file is written in the format of the chosen filter, so it takes
        // that filter's extension (photo.jpg with the TIFF filter is photo.tif).
        const QString replaced =
            QDir(chosen.path()).filePath(chosen.completeBaseName() + extension);
        warn(caption,
             tr("<p>To preserve the transparency of the background, cut-outs can be saved only "
                "in PNG or TIF format.</p><p>The filename: <font color=blue>%1</font> will be "
                "replaced by <font color=blue>%3</font></p>",
                "[zt3]")
                 .arg(chosen.fileName(), fileNameOf(replaced)));
        name = replaced;
    }
    if (!mayWrite(name, chosenName, caption)) return false;

    setLastImageDir(QFileInfo(name).absolutePath());
    // A file that could not be written does not become the one Save writes
    // to: Save goes on as before the attempt (to the last file written, or
    // through this dialog).
    const QString previousPath = exportPath_;
    const int previousType = exportType_;
    exportPath_ = name;
    exportType_ = exportType;
    const bool saved = exportTo(name, exportType);
    if (saved) {
        cutoutSavedAt_ = changeCount();
    } else {
        exportPath_ = previousPath;
        exportType_ = previousType;
    }
    return saved;
}

bool FileHandler::exportTo(const QString& path, int type) {
    if (!readyToWrite()) return false;
    showStatusMessage(tr("Saving cut-out %1...", "[zt3]").arg(fileNameOf(path)), kStatusMs);
    ZtSourceImage* working = GmModel::instance()->workingImage();
    if (!working) return false;
    // The image carries the name and format of the file it was written to;
    // a file that could not be written leaves it with those it had.
    const QString previousName = working->filename();
    const int previousType = working->fileType();
    working->setFilename(path);
    working->setFileType(type);
    QString reason;
    if (working->save(&reason)) return true;
    working->setFilename(previousName);
    working->setFileType(previousType);
    warn(productName(),
         withReason(tr("Could not save cut-out to file\n%1", "[zt3]").arg(path), reason));
    return false;
}

void FileHandler::saveTrimapSlot() {
    GmModel* model = GmModel::instance();
    if (!model->sourceImage() || !readyToWrite()) return;
    const QFileInfo source(model->sourceImage()->filename());
    const QString name =
        QStringLiteral("%1/%2_trimap.png").arg(source.absolutePath(), source.completeBaseName());
    QString reason;
    const bool saved = writeImage(model->statusArray()->trimap(), name, "PNG", &reason);
    const QString text = QStringLiteral("Save trimap to\n%1\n\n%2")
                             .arg(name, saved ? QStringLiteral("OK") : QStringLiteral("Failed"));
    promptService()->message(dialogParent(), PromptService::Kind::Information,
                             QStringLiteral("Save Trimap"), withReason(text, reason),
                             PromptService::Ok);
}

void FileHandler::exportCutout(const QImage& image, const QString& name) {
    const QFileInfo info(name);
    const QString folder = name.isEmpty() ? lastImageDir() : info.absolutePath();
    const QString filter = tr("Cutouts (*.png)", "[dazzopro]filename filter for export cutout");
    QString chosenFilter = filter;
    const QString caption = tr("Save cutout", "[dazzopro]Caption for export cutout");
    const QString typed = promptService()->saveFileName(
        dialogParent(), caption,
        QStringLiteral("%1/%2%3").arg(folder, info.completeBaseName(), cutoutSuffix()), filter,
        &chosenFilter);
    if (typed.isEmpty()) return;
    QString chosen = typed;
    if (QFileInfo(chosen).suffix().isEmpty()) {
        const QString extension = filterExtension(chosenFilter.isEmpty() ? filter : chosenFilter);
        chosen = withExtension(chosen, extension.isEmpty() ? QStringLiteral(".png") : extension);
    }
    if (!mayWrite(chosen, typed, caption)) return;

    // Flattened onto a chequer board: white, with dark grey squares.
    QImage tile(80, 80, QImage::Format_RGB32);
    tile.fill(Qt::white);
    {
        QPainter painter(&tile);
        painter.fillRect(40, 0, 40, 40, Qt::darkGray);
        painter.fillRect(0, 40, 40, 40, Qt::darkGray);
    }
    QImage flat(image.size(), QImage::Format_RGB32);
    {
        QPainter painter(&flat);
        painter.fillRect(flat.rect(), QBrush(tile));
        painter.drawImage(0, 0, image);
    }
    QString reason;
    if (!writeImage(flat, chosen, "PNG", &reason))
        warn(productName(),
             withReason(tr("Could not save cut-out to file\n%1", "[zt3]").arg(chosen), reason));
}

void FileHandler::exportCutout(const QImage& image) {
    exportCutout(image, QString());
}

// ----- Projects -----

void FileHandler::projectSaveSlot() {
    if (projectPath_.isEmpty())
        projectSaveAsSlot();
    else
        saveProjectTo(projectPath_);
}

void FileHandler::projectSaveAsSlot() {
    // Say so before the user chooses a name in vain.
    if (!readyToWrite()) return;
    const ZtSourceImage* source = GmModel::instance()->sourceImage();
    const QString base = source ? QFileInfo(source->filename()).completeBaseName() : QString();
    const QString caption = tr("Save Project", "[zt3]");
    const QString chosen = promptService()->saveFileName(
        dialogParent(), caption,
        QStringLiteral("%1/%2.%3").arg(lastImageDir(), base, project_file::extension()),
        projectFilter());
    if (chosen.isEmpty()) return;
    QString name = chosen;
    if (QFileInfo(name).suffix() != project_file::extension())
        name = withExtension(name, QStringLiteral(".%1").arg(project_file::extension()));
    if (!mayWrite(name, chosen, caption)) return;
    setLastImageDir(QFileInfo(name).absolutePath());
    // A project that could not be written does not become the one Save
    // Project writes to: it goes on as before the attempt.
    const QString previousPath = projectPath_;
    projectPath_ = name;
    if (!saveProjectTo(name)) projectPath_ = previousPath;
    addRecentProject(name);
}

bool FileHandler::saveProjectTo(const QString& path) {
    if (!readyToWrite()) return false;
    showStatusMessage(tr("Saving project %1...", "[zt3]").arg(fileNameOf(path)), kStatusMs);
    ReplacingFile file(path);
    if (!file.open()) {
        warn(productName(),
             withReason(tr("Could not open file \n%1", "[zt3]").arg(path),
                        tr("The file could not be written: %1", "[zt3]").arg(file.errorString())));
        return false;
    }
    // A save that failed has been reported, and saved nothing.
    if (!project_io::saveProject(file)) return false;
    projectSavedAt_ = changeCount();
    return true;
}

void FileHandler::projectLoadSlot() {
    if (engineClosed()) return;
    if (!confirmDiscardChanges(unsavedChangesTitle())) return;
    const QString name = promptService()->openFileName(dialogParent(), tr("Load Project", "[zt3]"),
                                                       lastImageDir(), projectFilter());
    if (!name.isEmpty()) loadProject(name);
}

void FileHandler::loadProject(const QString& name) {
    if (engineClosed()) return;
    if (!name.isEmpty()) setLastImageDir(QFileInfo(name).absolutePath());
    const QString path = name.isEmpty() ? projectPath_ : name;
    if (path.isEmpty()) return;
    showStatusMessage(tr("Loading Project %1...", "[zt3]").arg(fileNameOf(path)), kStatusMs);
    regular_file::File file(path);
    // Only a regular file: a pipe would hold the window in its open.
    QString why;
    if (!file.openForReading(&why)) {
        logStream() << "Loading project " << path << ": " << why << endLogLine;
        warn(productName(), tr("Could not open file\n%1", "[zt3]").arg(path));
        return;
    }
    awaitingLoadedSession_ = true;
    if (!project_io::loadProject(file, path)) {
        // Refused: the document, and the project it came from, stay.
        awaitingLoadedSession_ = false;
        return;
    }
    projectPath_ = path;
    projectSavedAt_ = changeCount();
    if (!name.isEmpty()) addRecentProject(name);
}

void FileHandler::loadProject() {
    loadProject(QString());
}

void FileHandler::projectRevertSlot() {
    if (projectPath_.isEmpty() || engineClosed()) return;
    if (!confirmDiscardChanges(tr("Reverting project...", "[zt3]"))) return;
    loadProject();
}

// ----- Settings and recent lists -----

QString FileHandler::lastImageDir() const {
    QSettings settings;
    settings.beginGroup(QLatin1String(kGroup));
    return settings.value(QLatin1String(kLastImageDirKey), QDir::homePath()).toString();
}

void FileHandler::setLastImageDir(const QString& folder) {
    QSettings settings;
    settings.beginGroup(QLatin1String(kGroup));
    settings.setValue(QLatin1String(kLastImageDirKey), folder);
}

bool FileHandler::addRecent(QStringList* list, const QString& key, const QString& name) {
    const QFileInfo file(name);
    if (name.isEmpty() || !file.exists()) return false;
    const QString entry = QDir::toNativeSeparators(file.canonicalFilePath());
    if (!list->isEmpty() && list->first() == entry) return false;
    list->removeAll(entry);
    list->prepend(entry);
    while (list->size() > kMaxRecent)
        list->removeLast();
    QSettings settings;
    settings.beginGroup(QLatin1String(kGroup));
    settings.setValue(key, *list);
    return true;
}

void FileHandler::addRecentFile(const QString& name) {
    if (addRecent(&recentFiles_, QLatin1String(kRecentFilesKey), name))
        emit recentFilesChanged(recentFiles_);
}

void FileHandler::addRecentProject(const QString& name) {
    if (addRecent(&recentProjects_, QLatin1String(kRecentProjectsKey), name))
        emit recentProjectsChanged(recentProjects_);
}
